/*
 * Turns a screen set into one HTML page: page() checks the set, then resolves each distinct image
 * name once against the image folder and embeds only the files that controls are drawn with, as
 * data URIs shared by path and capped per file and per page. The images map and the Embedded
 * classes must be complete before the page's data is built, since recordJson looks up every named
 * image with at() and kindCss writes one rule per embedded file. setJson describes pages (draw
 * order and stacks), records (with their panel rows) and check's findings as JSON. fill() then
 * puts it, the CSS and the script into the template's @NAME@ markers, after the script's hash is
 * taken from the same filled script.
 */
#include "setview.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "setcheck.h"
#include "setimages.h"
#include "setkinds.h"
#include "setrender.h"
#include "settext.h"
#include "setview_assets.h"
#include "sha256.h"

namespace setview {

using setfile::isNone;
using setfile::Record;
using setfile::ScreenSet;

namespace {

// More records than this are no screen set a person can look through on one
// page (the host's sets hold a few hundred); view refuses them.
constexpr size_t maxRecords = 20000;

// Every text of the set goes through this before it is put into JSON or HTML.
std::string utf8(const std::string &cp1252) { return settext::cp1252ToUtf8(cp1252); }

// ---- JSON and HTML text ----------------------------------------------------

// A JSON string of UTF-8 text. '<', '>' and '&' are escaped too, so that no
// text of the set can close the script element that holds the data.
std::string json(const std::string &text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == '<' || c == '>' || c == '&') {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

// Numbers go into the JSON as plain decimal text.
std::string json(long long v) { return std::to_string(v); }

// "name":value, with a comma before all but the first member of an object.
struct Object {
    std::string text = "{";
    void add(const char *name, const std::string &jsonValue)
    {
        // A size above 1 means a member follows the "{" already, so the first add gives {"n":1 and
        // the next ,"p":7.
        text += (text.size() > 1 ? ",\"" : "\"") + std::string(name) + "\":" + jsonValue;
    }
    std::string done() const { return text + "}"; }
};

// Escapes text for element content and double-quoted attributes; used for the title in the @TITLE@
// marker.
std::string html(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Text from outside the set (a file name) as UTF-8: read as Windows-1252
// when it is not UTF-8 already.
std::string anyToUtf8(const std::string &text)
{
    return settext::isUtf8(text) ? text : settext::cp1252ToUtf8(text);
}

std::string base64(const std::string &bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits per three bytes, the last group padded: 4 bytes reserve (4+2)/3*4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Whole groups of three bytes first; the loop stops while one or two bytes are left over.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                     uint8_t(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += digits[v >> shift & 0x3F];
    }
    // A tail of one byte gives two digits and "==", of two bytes three digits and "=": "M" gives
    // "TQ==", "Ma" gives "TWE=".
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += digits[v >> 18 & 0x3F];
        out += digits[v >> 12 & 0x3F];
        out += i + 1 < bytes.size() ? digits[v >> 6 & 0x3F] : '=';
        out += '=';
    }
    return out;
}

std::string cssColour(setfile::Rgb c)
{
    // Channels run 0..1 and are scaled and rounded half up: 0.5 gives 127.5 + 0.5, so 128.
    auto channel = [](double v) { return std::to_string(int(v * 255 + 0.5)); };
    return "rgb(" + channel(c.r) + "," + channel(c.g) + "," + channel(c.b) + ")";
}

// ---- the host's images -----------------------------------------------------

enum class ImageState { notSearched, missing, found, tooLarge, notAnImage, pageFull };

// What became of one image name of the set.
struct Image {
    // Stays notSearched when no image folder is given.
    ImageState state = ImageState::notSearched;
    std::string path; // the file it names, when found
    int css = -1;     // its class "imN" when controls are drawn with it
};

// The images drawn in the page, each file once: their data URIs by class number.
struct Embedded {
    // The index into dataUris is the class number N of "imN"; bytes sums the URIs' lengths,
    // checked against maxPageImageBytes.
    std::map<std::string, int> cssOfPath;
    std::vector<std::string> dataUris;
    size_t bytes = 0;
};

// The type of an image file that browsers show, by its first bytes; "" for none.
std::string imageType(const std::string &bytes)
{
    // compare() on a shorter file compares fewer bytes and so never matches; a file shorter than a
    // signature is no image of that type.
    auto starts = [&](const char *magic, size_t n) { return bytes.compare(0, n, magic, n) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8))
        return "image/png";
    if (starts("\xFF\xD8\xFF", 3))
        return "image/jpeg";
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return "image/gif";
    if (starts("BM", 2))
        return "image/bmp";
    return "";
}

Image findImage(const std::string &folder, const std::string &name)
{
    Image image;
    // With no folder the image keeps its empty path and the notSearched state.
    if (folder.empty())
        return image;
    image.path = setimages::resolve(folder, name);
    // An empty path from resolve means no file was found for the name.
    image.state = image.path.empty() ? ImageState::missing : ImageState::found;
    return image;
}

// Puts the image's file into the page (once per file) and gives it its class.
void embed(Image &image, Embedded &embedded)
{
    // Two names can resolve to one file; the second gets the first one's class and the file is
    // read once.
    auto known = embedded.cssOfPath.find(image.path);
    if (known != embedded.cssOfPath.end()) {
        image.css = known->second;
        return;
    }
    std::error_code ec;
    uintmax_t size = std::filesystem::file_size(image.path, ec);
    // A size that cannot be read counts as missing; a file above maxImageBytes is not read at all.
    if (ec || size > maxImageBytes) {
        image.state = ec ? ImageState::missing : ImageState::tooLarge;
        return;
    }
    std::ifstream in(image.path, std::ios::binary);
    std::string bytes(size, '\0');
    // A short or failed read also counts as missing, so no partial file is embedded.
    if (!in.read(&bytes[0], std::streamsize(size))) {
        image.state = ImageState::missing;
        return;
    }
    std::string type = imageType(bytes);
    if (type.empty()) {
        image.state = ImageState::notAnImage;
        return;
    }
    std::string uri = "data:" + type + ";base64," + base64(bytes);
    // The cap counts the base64 data URI, about 4/3 of the file's size; an image refused here
    // leaves room for later, smaller ones, which are still checked one by one.
    if (embedded.bytes + uri.size() > maxPageImageBytes) {
        image.state = ImageState::pageFull;
        return;
    }
    embedded.bytes += uri.size();
    // The class is the index the URI is about to take, so kindCss writes ".imN" for dataUris[N].
    image.css = int(embedded.dataUris.size());
    embedded.cssOfPath[image.path] = image.css;
    embedded.dataUris.push_back(std::move(uri));
}

std::string imageStatus(const Image &image, const std::string &folder)
{
    switch (image.state) {
    case ImageState::notSearched:
        return "not looked for (no --images folder)";
    case ImageState::missing:
        return "not found under " + anyToUtf8(folder);
    case ImageState::found:
        return "found";
    case ImageState::tooLarge:
        // With 16 MB as the limit this reads "found, larger than 16 MB: not shown".
        return "found, larger than " + std::to_string(maxImageBytes / (1024 * 1024)) +
               " MB: not shown";
    case ImageState::notAnImage:
        return "found, but not a PNG, JPEG, GIF or BMP file: not shown";
    case ImageState::pageFull:
        return "found, not shown: the page holds " +
               std::to_string(maxPageImageBytes / (1024 * 1024)) + " MB of images already";
    }
    // Reached only for a state outside the enum; every named state returns above.
    return "";
}

// A control is drawn with its image where a preview draws it so (DROs never).
bool drawnWithImage(const Record &r) { return !isNone(r.image) && r.kind != setfile::kindDro; }

// ---- one control -----------------------------------------------------------

bool standIn(const std::string &s)
{
    return isNone(s) || s == setfile::styleText || s == setfile::styleLabel;
}

std::string trimmedLeft(const std::string &s)
{
    // Only leading spaces are dropped; a string of spaces gives "".
    size_t start = s.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : s.substr(start);
}

// The text a control shows or carries: a label's caption, a text button's
// face; for the others their caption or altText where it is more than the
// record style's stand-in.
std::string faceText(const Record &r)
{
    if (r.kind == setfile::kindLabel)
        return r.caption;
    if (r.kind == setfile::kindTextButton && !standIn(r.altText))
        return r.altText;
    if (!standIn(r.caption))
        return r.caption;
    return standIn(r.altText) ? std::string() : r.altText;
}

std::string functionNumber(const Record &r)
{
    // The all-ones pattern is shown as -1, as the signed reading of the same 32 bits.
    return r.function == 0xFFFFFFFFu ? "-1" : std::to_string(r.function);
}

// "OEM code 1005 (user LED)": codes from 1000 up are the user DROs and LEDs.
std::string oemCode(const Record &r, const char *user)
{
    // For 1005 with "user LED" this gives "OEM code 1005 (user LED)"; for 999 just "OEM code 999".
    return "OEM code " + std::to_string(r.oemCode) +
           (r.oemCode >= 1000 ? std::string(" (") + user + ")" : "");
}

using Rows = std::vector<std::pair<std::string, std::string>>;

void kindRows(const Record &r, Rows &rows)
{
    switch (r.kind) {
    case setfile::kindDro: {
        // showsOemCode decides whether the DRO is named by its OEM code or by its host function.
        rows.push_back({"DRO", setrender::showsOemCode(r) ? oemCode(r, "user DRO")
                                                          : "function " + functionNumber(r)});
        long low = 0, high = 0;
        size_t conversion = 0;
        std::string format = utf8(r.format);
        // For a bar format skinnedBar gives its range and the offset of the number's conversion,
        // whose text is added to the row.
        if (setcheck::skinnedBar(r.format, &low, &high, &conversion))
            format += ": a bar from " + std::to_string(low) + " to " + std::to_string(high) +
                      ", the number in " + utf8(r.format.substr(conversion));
        rows.push_back({"Format", format});
        return;
    }
    case setfile::kindLed:
        rows.push_back({"LED", setrender::showsOemCode(r) ? oemCode(r, "user LED")
                                                          : "function " + functionNumber(r)});
        return;
    case setfile::kindButton:
    case setfile::kindTextButton:
        // Functions 32, 33 and 34 are told apart as the row's texts say; any other function is
        // named by its number.
        rows.push_back({"Action", r.function == 32   ? "runs " + oemCode(r, "")
                                  : r.function == 34 ? std::string("runs its script")
                                  : r.function == 33 ? std::string("issues its G-code line")
                                                     : "host function " + functionNumber(r)});
        return;
    default:
        // Unnamed and other kinds show the raw function, and an OEM code only when it is not zero.
        rows.push_back({"Function", functionNumber(r)});
        if (r.oemCode)
            rows.push_back({"OEM code", std::to_string(r.oemCode)});
    }
}

// The heading of the script box; scripts of other functions are stored but not run.
std::string scriptTitle(const Record &r)
{
    // Only buttons run their script (function 34) or G-code line (function 33); other records'
    // scripts are labelled as stored.
    bool button = r.kind == setfile::kindButton || r.kind == setfile::kindTextButton;
    if (button && r.function == 34)
        return "Script";
    if (button && r.function == 33)
        return "G-code line";
    return "Script, stored but not run (function " + functionNumber(r) + ")";
}

struct SetFacts {
    // Holds references only, so the set, folder and map must outlive it; images must hold every
    // image name of the set, as lookups use at(), which throws for a missing key.
    const ScreenSet &set;
    const std::string &imageDir;
    std::map<std::string, Image> &images; // by the name in the set
};

Rows panelRows(const SetFacts &facts, size_t index, bool background)
{
    const Record &r = facts.set.records[index];
    Rows rows;
    // title is null for kinds setc does not name, so those are shown by number.
    const char *title = setfile::kindOf(r.kind).title;
    rows.push_back(
        {"Kind", (title ? title : "kind " + std::to_string(r.kind) + ", unknown to setc") +
                     std::string(background ? ", drawn as the page's background" : "")});
    rows.push_back({"Record", std::to_string(index + 1) + " of " +
                                  std::to_string(facts.set.records.size()) + ", page " +
                                  std::to_string(r.page)});
    rows.push_back({"Position", "x " + std::to_string(r.left) + ", y " + std::to_string(r.top)});
    // The sizes are computed in 64 bits, so a right edge left of the left edge gives a negative
    // width.
    rows.push_back({"Size", std::to_string(int64_t(r.right) - r.left) + " \u00d7 " +
                                std::to_string(int64_t(r.bottom) - r.top)});
    std::string text = faceText(r);
    if (!text.empty())
        rows.push_back({"Text", utf8(text)});
    if (!standIn(r.altText) && r.altText != text && r.altText != trimmedLeft(text))
        rows.push_back({"altText", utf8(r.altText)});
    kindRows(r, rows);
    // A zero hotkey or the no-key mark gives no row.
    if (r.hotkey && !setfile::isNoKeyMark(r.hotkey))
        rows.push_back({"Hotkey", setrender::keyName(r.hotkey)});
    if (!isNone(r.image))
        rows.push_back({"Image", utf8(r.image) + ": " +
                                     imageStatus(facts.images.at(r.image), facts.imageDir)});
    return rows;
}

std::string recordJson(const SetFacts &facts, size_t index, bool background)
{
    const Record &r = facts.set.records[index];
    // The same 64-bit width and height as the panel's Size row.
    int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    // "k<kind>" for known kinds and "kx" otherwise, matching the rules kindCss writes.
    std::string cls = "k" + (setfile::findKind(r.kind) ? std::to_string(r.kind) : std::string("x"));
    const Image *image = isNone(r.image) ? nullptr : &facts.images.at(r.image);
    // Drawn with its image only when embed gave it a class and the kind is drawn so; otherwise the
    // kind's colours stand in.
    bool imaged = image && image->css >= 0 && drawnWithImage(r);
    if (imaged)
        cls += " image im" + std::to_string(image->css);
    if (background)
        cls += " bg";
    Object o;
    // "n" counts records from 1, as the panel's Record row does; "order" and "stacks" use the
    // 0-based index.
    o.add("n", json((long long) index + 1));
    o.add("p", json((long long) r.page));
    const char *title = setfile::kindOf(r.kind).title;
    o.add("kt", json(title ? title : "kind " + std::to_string(r.kind)));
    o.add("x", json((long long) r.left));
    o.add("y", json((long long) r.top));
    o.add("w", json((long long) w));
    o.add("h", json((long long) h));
    // A background record is labelled by its image; others by setrender's description.
    o.add("l", json(background ? "background: " + utf8(r.image) : setrender::describe(r)));
    if (r.kind == setfile::kindLed) {
        // A lamp with one side more than twice the other is a bar: 100 × 20 is a bar, 20 × 20
        // round.
        cls += w > 2 * h || h > 2 * w ? " bar" : " round";
        // A small lamp's number goes on a plate under it (across a thin bar),
        // as in the previews.
        if (!(w >= 40 && h >= 12)) {
            o.add("tag", json(setrender::showsOemCode(r) ? std::to_string(r.oemCode)
                                                         : "f" + functionNumber(r)));
            o.add("tagY", json(w >= 40 ? (long long) (r.top + h / 2 - 5) : (long long) r.bottom));
        }
    }
    o.add("cls", json(cls));
    std::string text = faceText(r);
    if (!text.empty())
        o.add("t", json(utf8(text)));
    o.add("c", json(setrender::codeText(r)));
    // Sorting by code: OEM codes in order, then the host's own function numbers.
    o.add("cs", json(setrender::showsOemCode(r) ? (long long) r.oemCode
                                                : 10000000000LL + (long long) r.function));
    if (r.hotkey && !setfile::isNoKeyMark(r.hotkey))
        o.add("ky", json(setrender::keyName(r.hotkey)));
    if (!isNone(r.image))
        o.add("im", json(utf8(r.image)));
    if (r.kind == setfile::kindDro)
        o.add("fmt", json(utf8(r.format)));
    if (!isNone(r.script)) {
        o.add("sc", json(utf8(r.script)));
        o.add("sct", json(scriptTitle(r)));
    }
    // The panel's rows go out as an array of [name, value] pairs in panelRows' order.
    std::string rows = "[";
    for (const auto &[name, value] : panelRows(facts, index, background))
        rows += (rows.size() > 1 ? ",[" : "[") + json(name) + "," + json(value) + "]";
    o.add("rows", rows + "]");
    return o.done();
}

// ---- the page ------------------------------------------------------------

std::string kindCss(const Embedded &embedded)
{
    std::string css;
    auto rule = [&](const std::string &cls, const setfile::KindInfo &k) {
        css += "." + cls + "{background-color:" + cssColour(k.fill) +
               ";border-color:" + cssColour(k.edge) + ";color:" + cssColour(k.ink) + "}\n";
    };
    // One colour rule per known kind, then "kx" for the rest.
    for (const setfile::KindInfo &k : setfile::kindInfos)
        rule("k" + std::to_string(k.number), k);
    rule("kx", setfile::unknownKind);
    // The image classes, one data URI each, numbered as embed numbered them.
    for (size_t i = 0; i < embedded.dataUris.size(); ++i)
        css += ".im" + std::to_string(i) + "{background-image:url(" + embedded.dataUris[i] + ")}\n";
    return css;
}

std::string setJson(const SetFacts &facts, const std::string &title,
                    const std::vector<uint32_t> &pages)
{
    const ScreenSet &set = facts.set;
    // Filled while walking the pages; a record in no listed page's draw order stays false.
    std::vector<bool> background(set.records.size());
    std::string pagesJson = "[";
    for (uint32_t page : pages) {
        // Each page's order lists record indices in drawing order; the page script looks them up
        // in "recs".
        std::vector<size_t> order = setrender::drawOrder(set, page);
        std::string orderJson = "[", stacksJson = "[";
        for (size_t i : order) {
            background[i] = setrender::isBackground(set, i);
            orderJson += (orderJson.size() > 1 ? "," : "") + std::to_string(i);
        }
        // Each stack goes out as [top, right, count].
        for (const setrender::Stack &s : setrender::stacksOf(set, order))
            stacksJson += (stacksJson.size() > 1 ? ",[" : "[") + std::to_string(s.top) + "," +
                          std::to_string(s.right) + "," + std::to_string(s.count) + "]";
        Object o;
        o.add("n", json((long long) page));
        o.add("order", orderJson + "]");
        o.add("stacks", stacksJson + "]");
        pagesJson += (pagesJson.size() > 1 ? "," : "") + o.done();
    }
    std::string recsJson = "[";
    for (size_t i = 0; i < set.records.size(); ++i)
        recsJson += (i ? ",\n" : "\n") + recordJson(facts, i, background[i]);
    std::string findingsJson = "[";
    for (const setcheck::Finding &f : setcheck::check(set)) {
        Object o;
        // The member value is the bare JSON literal true or false.
        o.add("e", f.error ? "true" : "false");
        o.add("t", json(utf8(f.text)));
        // "r" is left out for findings about the set as a whole.
        if (f.record != setcheck::wholeSet)
            o.add("r", json((long long) f.record));
        findingsJson += (findingsJson.size() > 1 ? ",\n" : "\n") + o.done();
    }
    Object o;
    o.add("title", json(title));
    o.add("screen", "[" + std::to_string(setrender::screenWidth) + "," +
                        std::to_string(setrender::screenHeight) + "]");
    o.add("pages", pagesJson + "]");
    o.add("recs", recsJson + "]");
    o.add("findings", findingsJson + "]");
    return o.done();
}

// The template with each @NAME@ marker replaced. Only the template is
// scanned, so a value that holds a marker's text stays as it is.
std::string fill(const std::string &templ, const std::map<std::string, std::string> &values)
{
    // The output is built from pieces of the template and values; values themselves are never
    // scanned.
    std::string out;
    size_t at = 0;
    for (;;) {
        size_t open = templ.find('@', at);
        if (open == std::string::npos)
            break;
        size_t close = templ.find('@', open + 1);
        auto value = close == std::string::npos
                         ? values.end()
                         : values.find(templ.substr(open + 1, close - open - 1));
        // An unknown name, or an '@' with none after it, is copied up to and including that '@',
        // and the scan resumes right after it, so the second '@' can still open a marker: in
        // "a@b@TITLE@" the "b" is copied as is and @TITLE@ is replaced.
        if (value == values.end()) {
            out += templ.substr(at, open + 1 - at);
            at = open + 1;
            continue;
        }
        out += templ.substr(at, open - at) + value->second;
        at = close + 1;
    }
    return out + templ.substr(at);
}

// The page's own script as it will stand between <script> and </script>:
// the content policy names it by its hash, so that no other inline script
// or event attribute runs, should any ever slip into the page.
std::string scriptBody(const std::string &templ, const std::map<std::string, std::string> &values)
{
    const std::string open = "<script>", close = "</script>";
    // Takes the template's first <script> element and fills it with the same values, so the hash
    // matches the script that fill() later writes into the page.
    size_t from = templ.find(open) + open.size();
    return fill(templ.substr(from, templ.find(close, from) - from), values);
}

} // namespace

bool page(const ScreenSet &set, const Options &options, std::string *out, std::string *error)
{
    // notAScreenSet writes its own message into error.
    if (setcheck::notAScreenSet(set, error))
        return false;
    if (set.records.size() > maxRecords) {
        *error = std::to_string(set.records.size()) + " records, more than the " +
                 std::to_string(maxRecords) + " a view shows: not a screen set the host can show";
        return false;
    }
    std::vector<uint32_t> pages;
    // pagesOf lists the set's pages and can refuse the set, with its message.
    if (!setrender::pagesOf(set, &pages, error))
        return false;
    std::map<std::string, Image> images; // by the name in the set
    Embedded embedded;
    for (const Record &r : set.records) {
        if (isNone(r.image))
            continue;
        // try_emplace resolves each image name only once, however many records use it.
        auto [it, fresh] = images.try_emplace(r.image);
        Image &image = it->second;
        if (fresh)
            image = findImage(options.imageDir, r.image);
        // A name used only where it is not drawn with its image (a DRO) is looked up for the
        // panel's status but never embedded.
        if (drawnWithImage(r) && image.state == ImageState::found && image.css < 0)
            embed(image, embedded);
    }
    SetFacts facts{set, options.imageDir, images};
    // The title comes from outside the set, so it may be UTF-8 already or Windows-1252.
    std::string title = anyToUtf8(options.title);
    std::map<std::string, std::string> values = {{"TITLE", html(title)},
                                                 {"CSS", setview_assets::css},
                                                 {"KINDCSS", kindCss(embedded)},
                                                 {"DATA", setJson(facts, title, pages)},
                                                 {"JS", setview_assets::js}};
    // SHA-256 of the filled script, base64-encoded; it is the only value added after scriptBody,
    // and it goes into the template's @SCRIPTHASH@ marker.
    values["SCRIPTHASH"] = base64(sha256::digest(scriptBody(setview_assets::page, values)));
    *out = fill(setview_assets::page, values);
    return true;
}

} // namespace setview
