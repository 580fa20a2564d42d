/*
 * Draws every page of a screen set as a PNG preview. For each page, drawOrder puts the background
 * bitmaps first, largest first, and the other controls after them. renderPage paints each one with
 * the host's image when setimages finds it, or with a placeholder labelled by describe. It then
 * adds LED number plates, stack badges and a title. renderPages writes each page to a temporary
 * file beside its final name and renames the files only once all of them are drawn; after a
 * failure it deletes the temporaries and any empty folders it made.
 */
#include "setrender.h"

#include <cairo.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

#include "setcheck.h"
#include "setimages.h"
#include "setkinds.h"
#include "settext.h"

namespace setrender {

using setfile::isNone;
using setfile::Record;
using setfile::Rgb;

namespace {

// Beyond these a page is no real page; the work stays bounded all the same.
constexpr size_t maxEnclosureTest = 4096; // records of a page tested for enclosing others
// renderPage keeps only this many records of a page, taken from the front of the draw order, and
// puts the number left out in the title.
constexpr size_t maxDrawnPerPage = 10000;
// boxText stops shrinking at this size; past it, it wraps lines and drops the ones that do not
// fit.
constexpr double minFont = 8.5;    // readable at 100 %
constexpr size_t scriptShown = 24; // characters of a script on its button

// Record strings hold Windows-1252 bytes, while cairo's text calls take UTF-8, so every string
// drawn goes through this.
std::string utf8(const std::string &cp1252) { return settext::cp1252ToUtf8(cp1252); }

// "nuevo control\Diagnostics\Ref X.png" -> "Ref X"
std::string imageStem(const std::string &path)
{
    // Either separator ends the folder part. "a\b.c.png" gives "b.c": only the last dot is cut,
    // and a name that starts with its only dot, such as ".png", stays whole.
    size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The first words of a script: its first line with text, blanks collapsed,
// cut after about scriptShown characters.
std::string firstWords(const std::string &script)
{
    std::string out;
    // Blanks before the first character are dropped because blank only becomes true once started
    // is set. A run of blanks after that turns into a single space.
    bool started = false, blank = false;
    for (char c : script) {
        if (c == '\r' || c == '\n') {
            // A newline before any text only skips an empty line; the first newline after text
            // ends the result. "\r\n  G0  X1\r\nM3" gives "G0 X1".
            if (started)
                break;
            continue;
        }
        if (c == ' ' || c == '\t') {
            blank = started;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        started = true;
        out += c;
        // The check comes after the append, so the result is at most scriptShown characters plus
        // "...".
        if (out.size() >= scriptShown) {
            out += "...";
            break;
        }
    }
    return out;
}

std::string functionText(const Record &r)
{
    // The value 0xFFFFFFFF is shown as -1, as the text form shows it.
    if (r.function == 0xFFFFFFFFu)
        return "fn -1";
    return "fn " + std::to_string(r.function);
}

// What pressing a button (or a text button) does, and its key.
std::string actionText(const Record &r)
{
    // Function 32 shows the OEM code. Function 34 shows the script's first words, or "script
    // (empty)" when isNone holds. Function 33 shows "G-code " and the script's first words. Any
    // other number goes through functionText.
    std::string action = r.function == 32   ? "OEM " + std::to_string(r.oemCode)
                         : r.function == 34 ? (isNone(r.script) ? std::string("script (empty)")
                                                                : utf8(firstWords(r.script)))
                         : r.function == 33 ? "G-code " + utf8(firstWords(r.script))
                                            : functionText(r);
    // A hotkey of 0, 0xFFFF or 0xFFFFFFFF adds no key line.
    if (r.hotkey && !setfile::isNoKeyMark(r.hotkey))
        action += "\nkey " + keyName(r.hotkey);
    return action;
}

// The differences are taken in double, so extreme int32 corners cannot overflow.
double area(const Record &r) { return (double(r.right) - r.left) * (double(r.bottom) - r.top); }

bool encloses(const Record &outer, const Record &inner)
{
    // The area must be strictly smaller, so two records on the same rectangle do not enclose each
    // other; stacksOf marks those instead.
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && area(inner) < area(outer);
}

// Draws `text` in the box, one line per '\n', shrinking the font down to
// minFont until it fits; what still does not fit is cut at the box.
void boxText(cairo_t *cr, const std::string &text, double x, double y, double w, double h, Rgb ink,
             bool clip = true)
{
    // A trailing '\n' adds an empty last line, and an empty text gives a single empty line.
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? nl : nl - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    double size = 12;
    // Sizes 12, 11.5 and so on are tried until the widest line fits w - 4 and the lines at 1.15
    // spacing fit h - 2. If none fits, the loop ends at minFont. For a 60 x 30 box with two lines,
    // the height test needs size <= 12.17, so 12 passes when the width allows.
    for (; size > minFont; size -= 0.5) {
        cairo_set_font_size(cr, size);
        double widest = 0;
        for (const std::string &l : lines) {
            cairo_text_extents_t e;
            cairo_text_extents(cr, l.c_str(), &e);
            if (e.x_advance > widest)
                widest = e.x_advance;
        }
        if (widest <= w - 4 && size * 1.15 * lines.size() <= h - 2)
            break;
    }
    cairo_set_font_size(cr, size);
    // Still too wide at the smallest size: long lines break between words.
    std::vector<std::string> wrapped;
    for (const std::string &l : lines) {
        std::string line;
        size_t at = 0;
        // Words are added while the line still fits w - 4, so a single word wider than the box
        // keeps a line of its own. An empty line still yields one empty word and stays as a blank
        // line.
        while (at <= l.size()) {
            size_t space = l.find(' ', at);
            std::string word =
                l.substr(at, space == std::string::npos ? std::string::npos : space - at);
            std::string longer = line.empty() ? word : line + " " + word;
            cairo_text_extents_t e;
            cairo_text_extents(cr, longer.c_str(), &e);
            if (!line.empty() && e.x_advance > w - 4) {
                wrapped.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            if (space == std::string::npos)
                break;
            at = space + 1;
        }
        wrapped.push_back(line);
    }
    lines.swap(wrapped);
    // Lines that do not fit the height are dropped from the end.
    double lineHeight = size * 1.15;
    // At least one line is kept, and this test allows 2 pixels beyond h, while the size test above
    // asked for 2 pixels inside it.
    while (lines.size() > 1 && lineHeight * lines.size() > h + 2)
        lines.pop_back();
    cairo_save(cr);
    if (clip) {
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
    }
    cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
    // The block of lines is centred vertically, and size * 0.9 moves each line from its top down
    // to its baseline.
    double top = y + (h - lineHeight * lines.size()) / 2 + size * 0.9;
    for (size_t i = 0; i < lines.size(); ++i) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, lines[i].c_str(), &e);
        // A line that fits is centred; a wider one starts 2 pixels inside the box and is cut there
        // by the clip.
        double left = e.x_advance <= w - 4 ? x + (w - e.x_advance) / 2 : x + 2;
        cairo_move_to(cr, left, top + i * lineHeight);
        cairo_show_text(cr, lines[i].c_str());
    }
    cairo_restore(cr);
}

// A text on a dark plate, for numbers beside small lamps.
void tag(cairo_t *cr, const std::string &text, double cx, double top, Rgb ink)
{
    cairo_set_font_size(cr, 9);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // The plate is the text's advance plus 2 pixels on each side, 11 pixels tall with the baseline
    // at 9.
    double w = e.x_advance + 4, x = cx - w / 2;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.75);
    cairo_rectangle(cr, x, top, w, 11);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
    cairo_move_to(cr, x + 2, top + 9);
    cairo_show_text(cr, text.c_str());
}

// The host's image in the rectangle; false when there is none to draw.
bool drawImage(cairo_t *cr, setimages::Library &images, const Record &r)
{
    // A record that names no image is never looked up, so it does not count towards
    // images.missing.
    if (isNone(r.image))
        return false;
    double w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    // setimages::image clamps each side to 4096 pixels; the 1e5 bound keeps int(w) and int(h) in
    // range before that.
    if (w < 1 || h < 1 || w > 1e5 || h > 1e5)
        return false;
    cairo_surface_t *s = setimages::image(images, r.image, int(w), int(h));
    if (!s)
        return false;
    cairo_save(cr);
    cairo_translate(cr, r.left, r.top);
    // After that clamp or gdk-pixbuf's scaling the surface can differ from the rectangle, so it is
    // stretched to fill the rectangle exactly.
    cairo_scale(cr, w / cairo_image_surface_get_width(s), h / cairo_image_surface_get_height(s));
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

void drawLed(cairo_t *cr, const Record &r)
{
    double x = r.left, y = r.top, w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    const setfile::KindInfo &kind = setfile::kindOf(r.kind);
    cairo_set_source_rgb(cr, kind.fill.r, kind.fill.g, kind.fill.b);
    cairo_new_path(cr);
    // A side more than twice the other makes a bar: 30 x 10 is a bar. Otherwise the lamp is a
    // circle with a diameter 2 less than the shorter side: 16 x 12 gives radius 5, and the radius
    // never goes below 0.5.
    if (w > 2 * h || h > 2 * w) {
        cairo_rectangle(cr, x + 1, y + 1, w - 2, h - 2); // bar LED
    } else {
        double d = (w < h ? w : h) - 2;
        cairo_arc(cr, x + w / 2, y + h / 2, d > 1 ? d / 2 : 0.5, 0, 6.2832);
    }
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1.0, 0.85, 0.2);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// An LED's number: inside a large lamp, else on a plate drawn after all the
// controls of the page (so no neighbour covers it), under a small round lamp
// or across a thin bar.
void drawLedText(cairo_t *cr, const Record &r, bool plates)
{
    double x = r.left, y = r.top, w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    bool large = w >= 40 && h >= 12;
    // With plates false (drawRecord's pass) only large lamps get their text. With plates true
    // (renderPage's second pass) only small lamps get a plate, so each LED is labelled exactly
    // once.
    if (large != !plates)
        return;
    if (large) {
        boxText(cr, describe(r), x, y, w, h, {1, 1, 1});
        return;
    }
    // Function 56 shows the OEM code; any other function is shown as "f" and its number, with
    // 0xFFFFFFFF as "f-1".
    std::string number =
        r.function == 56 ? std::to_string(r.oemCode) : "f" + std::to_string(r.function);
    if (r.function == 0xFFFFFFFFu)
        number = "f-1";
    // A wide but low bar, 40 or more wide and under 12 high, gets the plate centred on it; any
    // other small lamp gets it just below its bottom edge.
    if (w >= 40)
        tag(cr, number, x + w / 2, y + h / 2 - 5.5, {1, 0.9, 0.5});
    else
        tag(cr, number, x + w / 2, y + h, {1, 0.9, 0.5});
}

void drawPlaceholder(cairo_t *cr, const Record &r)
{
    double x = r.left, y = r.top, w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    const setfile::KindInfo &kind = setfile::kindOf(r.kind);
    cairo_set_source_rgb(cr, kind.fill.r, kind.fill.g, kind.fill.b);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, kind.edge.r, kind.edge.g, kind.edge.b);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Records narrower than 16 pixels are drawn without text.
    if (w >= 16)
        boxText(cr, describe(r), x, y, w, h, kind.ink); // separators stay plain
}

void drawRecord(cairo_t *cr, setimages::Library &images, const Record &r)
{
    // A DRO is always a placeholder, even when it names an image; drawImage is not called for it,
    // so it never counts as missing.
    bool imaged = r.kind != setfile::kindDro && drawImage(cr, images, r);
    if (r.kind == setfile::kindLed) {
        if (!imaged)
            drawLed(cr, r);
        drawLedText(cr, r, false);
        return;
    }
    if (!imaged)
        drawPlaceholder(cr, r);
}

void drawBackground(cairo_t *cr, setimages::Library &images, const Record &r)
{
    if (drawImage(cr, images, r))
        return;
    double x = r.left, y = r.top, w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    cairo_set_source_rgb(cr, 0.19, 0.20, 0.23);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.5);
    cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.6);
    cairo_set_font_size(cr, 11);
    std::string text = "background: " + utf8(r.image);
    // The label's baseline is kept on the screen, clamped to screenHeight at the bottom and to 0
    // on the left, so a background that reaches past the screen still shows its image name.
    double bottom = y + h > screenHeight ? screenHeight : y + h;
    cairo_move_to(cr, (x < 0 ? 0 : x) + 4, bottom - 6);
    cairo_show_text(cr, text.c_str());
}

// A badge on every spot where several controls lie on the same rectangle,
// so that the hidden ones are not taken for missing.
void drawStackMarks(cairo_t *cr, const setfile::ScreenSet &set, const std::vector<size_t> &order)
{
    for (const Stack &s : stacksOf(set, order)) {
        std::string text = "x" + std::to_string(s.count) + " stacked";
        cairo_set_font_size(cr, 9);
        cairo_text_extents_t e;
        cairo_text_extents(cr, text.c_str(), &e);
        // The badge sits inside the top-right corner of the shared rectangle.
        double w = e.x_advance + 6, x = s.right - w, y = s.top;
        cairo_set_source_rgb(cr, 0.95, 0.45, 0.05);
        cairo_rectangle(cr, x, y, w, 12);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, x + 3, y + 9.5);
        cairo_show_text(cr, text.c_str());
    }
}

// Where a page's PNG goes, and why the last write failed.
struct PngSink {
    int fd;
    int err;
};

// This is cairo's PNG write callback. It loops over short writes, retries after EINTR and takes a
// write of zero bytes as EIO. It keeps errno in the sink, because cairo itself only reports
// CAIRO_STATUS_WRITE_ERROR.
cairo_status_t writeToSink(void *closure, const unsigned char *data, unsigned int length)
{
    PngSink *sink = static_cast<PngSink *>(closure);
    while (length > 0) {
        ssize_t n = ::write(sink->fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            sink->err = n < 0 ? errno : EIO;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= unsigned(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

// Draws the page as a PNG into the open file `fd`; errors name `name`.
bool renderPage(const setfile::ScreenSet &set, uint32_t page, setimages::Library &images, int fd,
                const std::string &name, std::string *error)
{
    cairo_surface_t *surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, screenWidth, screenHeight);
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    std::vector<size_t> order = drawOrder(set, page);
    // Trimming keeps the front of the draw order, so the backgrounds survive before any other
    // control does.
    size_t skipped = order.size() > maxDrawnPerPage ? order.size() - maxDrawnPerPage : 0;
    order.resize(order.size() - skipped);
    for (size_t i : order) {
        if (isBackground(set, i))
            drawBackground(cr, images, set.records[i]);
        else
            drawRecord(cr, images, set.records[i]);
    }
    // This second pass comes after every control, so no later neighbour can paint over a small
    // lamp's plate.
    for (size_t i : order)
        if (set.records[i].kind == setfile::kindLed)
            drawLedText(cr, set.records[i], true);
    // The badges go on last among the controls, above everything they mark.
    drawStackMarks(cr, set, order);
    std::string title = "page " + std::to_string(page);
    if (skipped)
        title += " (" + std::to_string(skipped) + " records not drawn)";
    cairo_set_font_size(cr, 11);
    cairo_text_extents_t e;
    cairo_text_extents(cr, title.c_str(), &e);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.75);
    // The title sits on a dark plate in the top-right corner, with 6 pixels on each side of the
    // text.
    cairo_rectangle(cr, screenWidth - e.x_advance - 12, 0, e.x_advance + 12, 16);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
    cairo_move_to(cr, screenWidth - e.x_advance - 6, 12);
    cairo_show_text(cr, title.c_str());
    cairo_destroy(cr);
    PngSink sink{fd, 0};
    cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeToSink, &sink);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *error =
            name + ": " + (sink.err ? std::strerror(sink.err) : cairo_status_to_string(status));
        return false;
    }
    return true;
}

// The name of a page's file, as isPageFile knows it.
std::string pageFileName(uint32_t page) { return "page" + std::to_string(page) + ".png"; }

// One page on its way: the name it gets and the new file beside that name.
struct PageFile {
    // createBeside can replace dest with the target of a link; tmp stays empty until mkstemp
    // succeeds.
    std::filesystem::path dest, tmp;
};

void removeTemporaries(const std::vector<PageFile> &files)
{
    std::error_code ec;
    // A failed removal is ignored, so cleanup goes on with the rest of the files.
    for (const PageFile &f : files)
        std::filesystem::remove(f.tmp, ec);
}

// Makes `dir` with the folders above it that are missing; *made gets the
// new ones, deepest first, so that a failed run can take them away again.
bool makeFolder(const std::filesystem::path &dir, std::vector<std::filesystem::path> *made,
                std::string *error)
{
    std::error_code ec;
    std::vector<std::filesystem::path> missing;
    // This climbs from dir while the path does not exist and collects it, stopping at the root. A
    // dangling link does not exist, but its symlink_status shows a link, and the whole call is
    // refused. For a/b/c where only a exists, missing is {a/b/c, a/b}.
    for (std::filesystem::path p = dir; !p.empty() && !std::filesystem::exists(p, ec);
         p = p.parent_path()) {
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) {
            *error = p.string() + ": a link that leads to nothing";
            return false;
        }
        missing.push_back(p);
        if (p == p.parent_path())
            break;
    }
    // Folders are made from the outermost in: a/b, then a/b/c. Inserting at the front leaves made
    // as {a/b/c, a/b}, deepest first.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // When create_directory returns false with no error code, the folder is already there;
        // that is not a failure.
        if (!std::filesystem::create_directory(*it, ec) && ec) {
            *error = it->string() + ": cannot create the folder: " + ec.message();
            return false;
        }
        made->insert(made->begin(), *it);
    }
    return true;
}

// Takes away the folders a failed run made, if they are still empty.
void removeMadeFolders(const std::vector<std::filesystem::path> &made)
{
    std::error_code ec;
    // std::filesystem::remove does not delete a folder that is not empty, and going deepest first
    // lets each parent become empty before its turn comes.
    for (const std::filesystem::path &p : made)
        std::filesystem::remove(p, ec);
}

// A new file beside `dest` (a link followed: the file goes where it leads),
// with the mode of a plain create; -1 and *error when none can be made.
int createBeside(PageFile *f, std::string *error)
{
    std::error_code ec;
    // The link is resolved with weakly_canonical, so the temporary file is made in the target's
    // folder and the later rename replaces the target while the link itself stays.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(f->dest, ec))) {
        std::filesystem::path to = std::filesystem::weakly_canonical(f->dest, ec);
        if (ec) {
            *error = f->dest.string() + ": cannot follow the link: " + ec.message();
            return -1;
        }
        f->dest = to;
    }
    if (std::filesystem::is_directory(f->dest, ec)) {
        *error = f->dest.string() + ": a folder is in the way of the page";
        return -1;
    }
    // For dest page3.png the pattern is ".page3.png.setc-XXXXXX" in the same folder, so the rename
    // never crosses file systems.
    std::string pattern =
        (f->dest.parent_path() / ("." + f->dest.filename().string() + ".setc-XXXXXX")).string();
    // mkstemp rewrites the X's in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = f->dest.string() + ": cannot write beside it: " + std::strerror(errno);
        return -1;
    }
    f->tmp = name.data();
    // mkstemp makes the file private; the page gets the mode of a plain create.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return fd;
}

} // namespace

bool isPageFile(const std::string &name)
{
    // The name must be "page", at least one character, then ".png", and every character between
    // them must be a digit. "page12.png" passes; "page.png" and "page-1.png" do not.
    if (name.compare(0, 4, "page") != 0 || name.size() <= 8 ||
        name.compare(name.size() - 4, 4, ".png") != 0)
        return false;
    for (size_t i = 4; i < name.size() - 4; ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

std::string keyName(uint32_t hotkey)
{
    // Only the low byte names the key. A code with higher bits keeps that name and adds the whole
    // code in hex, so 0x841 shows as "A" followed by its hex.
    uint32_t vk = hotkey & 0xFF;
    std::string name;
    static const struct {
        uint32_t vk;
        const char *name;
    } named[] = {
        {0x08, "Backspace"}, {0x09, "Tab"},   {0x0D, "Enter"}, {0x10, "Shift"}, {0x11, "Ctrl"},
        {0x12, "Alt"},       {0x13, "Pause"}, {0x1B, "Esc"},   {0x20, "Space"}, {0x21, "PgUp"},
        {0x22, "PgDn"},      {0x23, "End"},   {0x24, "Home"},  {0x25, "Left"},  {0x26, "Up"},
        {0x27, "Right"},     {0x28, "Down"},  {0x2D, "Ins"},   {0x2E, "Del"},   {0x6A, "Num *"},
        {0x6B, "Num +"},     {0x6D, "Num -"}, {0x6E, "Num ."}, {0x6F, "Num /"}, {0xBA, ";"},
        {0xBB, "="},         {0xBC, ","},     {0xBD, "-"},     {0xBE, "."},     {0xBF, "/"},
        {0xC0, "`"},         {0xDB, "["},     {0xDC, "\\"},    {0xDD, "]"},     {0xDE, "'"},
    };
    // Digits and letters use their own character, 0x60 to 0x69 are the keypad digits, and 0x70 to
    // 0x87 are F1 to F24. The table gives the names the ranges do not cover.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        name = std::string(1, char(vk));
    else if (vk >= 0x60 && vk <= 0x69)
        name = "Num " + std::to_string(vk - 0x60);
    else if (vk >= 0x70 && vk <= 0x87)
        name = "F" + std::to_string(vk - 0x6F);
    for (const auto &n : named)
        if (n.vk == vk)
            name = n.name;
    std::string hex = settext::hexNumber(hotkey);
    if (name.empty())
        return hex;
    return hotkey > 0xFF ? name + " (" + hex + ")" : name;
}

bool pagesOf(const setfile::ScreenSet &set, std::vector<uint32_t> *pages, std::string *error)
{
    std::set<uint32_t> seen;
    for (const Record &r : set.records) {
        seen.insert(r.page);
        // The limit is checked on every insert, so a set with too many pages stops being scanned
        // as soon as it passes maxPages.
        if (seen.size() > maxPages) {
            if (error)
                *error = "records on more than " + std::to_string(maxPages) +
                         " different pages: not a screen set the host can show";
            return false;
        }
    }
    // std::set leaves the pages unique and in ascending order, which is the order renderPages
    // draws them in.
    pages->assign(seen.begin(), seen.end());
    return true;
}

bool isBackground(const setfile::ScreenSet &set, size_t index)
{
    const Record &r = set.records[index];
    // Only a bitmap with a positive width and height can be a background. The covered area is
    // measured after clipping the rectangle to the screen.
    if (r.kind != setfile::kindBitmap || r.right <= r.left || r.bottom <= r.top)
        return false;
    // Covers most of the screen (the designer's backgrounds are about 1020 x 720).
    double w = std::min<double>(r.right, screenWidth) - std::max<double>(r.left, 0);
    double h = std::min<double>(r.bottom, screenHeight) - std::max<double>(r.top, 0);
    if (w > 0 && h > 0 && w * h >= 0.5 * screenWidth * screenHeight)
        return true;
    // Or encloses another control of its page: a panel or frame behind them.
    size_t tested = 0;
    // Only records of the same page count towards maxEnclosureTest, so each call compares at most
    // that many pairs.
    for (size_t j = 0; j < set.records.size() && tested < maxEnclosureTest; ++j) {
        const Record &o = set.records[j];
        if (j == index || o.page != r.page)
            continue;
        ++tested;
        if (encloses(r, o))
            return true;
    }
    return false;
}

std::vector<size_t> drawOrder(const setfile::ScreenSet &set, uint32_t page)
{
    std::vector<size_t> backgrounds, rest;
    for (size_t i = 0; i < set.records.size(); ++i) {
        if (set.records[i].page != page)
            continue;
        (isBackground(set, i) ? backgrounds : rest).push_back(i);
    }
    // Larger backgrounds are drawn first, so smaller panels land on top of them; equal areas keep
    // file order. The other controls follow in file order.
    std::stable_sort(backgrounds.begin(), backgrounds.end(), [&](size_t a, size_t b) {
        return area(set.records[a]) > area(set.records[b]);
    });
    backgrounds.insert(backgrounds.end(), rest.begin(), rest.end());
    return backgrounds;
}

std::vector<Stack> stacksOf(const setfile::ScreenSet &set, const std::vector<size_t> &order)
{
    // The map counts the non-background records on each exact rectangle. Being ordered, it returns
    // the stacks sorted by left, top, right and then bottom.
    std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, int> spots;
    for (size_t i : order) {
        const Record &r = set.records[i];
        if (!isBackground(set, i))
            ++spots[std::make_tuple(r.left, r.top, r.right, r.bottom)];
    }
    std::vector<Stack> out;
    for (const auto &[rect, n] : spots)
        if (n > 1)
            out.push_back(
                {std::get<0>(rect), std::get<1>(rect), std::get<2>(rect), std::get<3>(rect), n});
    return out;
}

// These are the kind and function pairs whose number that matters is the OEM code rather than the
// function.
bool showsOemCode(const Record &r)
{
    switch (r.kind) {
    case setfile::kindDro:
        return r.function == 12;
    case setfile::kindLed:
        return r.function == 56;
    case setfile::kindButton:
    case setfile::kindTextButton:
        return r.function == 32;
    default:
        return false;
    }
}

std::string codeText(const Record &r)
{
    return showsOemCode(r) ? std::to_string(r.oemCode) : functionText(r);
}

std::string describe(const Record &r)
{
    std::string code = codeText(r);
    switch (r.kind) {
    case setfile::kindDro: {
        long low = 0, high = 0;
        size_t conversion = 0;
        // When setcheck::skinnedBar accepts the format, the text shows the low and high numbers it
        // reports, one item per line; otherwise the format string follows the code.
        if (setcheck::skinnedBar(r.format, &low, &high, &conversion))
            return "DRO\n" + code + "\nbar\n" + std::to_string(low) + "\nto\n" +
                   std::to_string(high);
        return "DRO " + code + "\n" + utf8(r.format);
    }
    case setfile::kindLed:
        return "LED " + code;
    case setfile::kindLabel:
        return utf8(r.caption);
    case setfile::kindBitmap:
        return utf8(imageStem(r.image));
    case setfile::kindMdi:
        return "MDI line";
    case setfile::kindGcodeList:
        return "G-code list";
    case setfile::kindToolpath:
        return "toolpath";
    case setfile::kindButton: {
        std::string face = isNone(r.image) ? std::string("(no image)") : utf8(imageStem(r.image));
        return face + "\n" + actionText(r);
    }
    case setfile::kindTextButton: {
        // The designer's text button: its face is the text in altText.
        std::string face = !isNone(r.altText) && r.altText != setfile::styleText ? r.altText
                           : !isNone(r.image) ? imageStem(r.image)
                                              : r.caption;
        return utf8(face) + "\n" + actionText(r);
    }
    default: {
        // A kind setc does not know: its number and the first text it carries.
        std::string text;
        for (const std::string *s : {&r.altText, &r.caption})
            if (text.empty() && !isNone(*s) && *s != setfile::styleText &&
                *s != setfile::styleLabel)
                text = *s;
        if (text.empty() && !isNone(r.image))
            text = imageStem(r.image);
        if (text.empty() && !isNone(r.script))
            text = firstWords(r.script);
        return "kind " + std::to_string(r.kind) + (text.empty() ? "" : "\n" + utf8(text));
    }
    }
}

bool renderPages(const setfile::ScreenSet &set, const std::string &outDir, const Options &options,
                 std::string *error)
{
    std::vector<uint32_t> pages;
    if (!pagesOf(set, &pages, error))
        return false;
    if (outDir.empty()) {
        *error = "name a folder to render into";
        return false;
    }
    std::filesystem::path target = std::filesystem::path(outDir).lexically_normal();
    // lexically_normal keeps a trailing separator as an empty file name, so "screens/" becomes
    // "screens". A bare root has no relative path and is left as it is.
    if (target.filename().empty() && target.has_relative_path())
        target = target.parent_path(); // "screens/" is the folder screens
    std::error_code ec;
    // This test runs before any folder is made, so this failure leaves nothing to clean up.
    if (std::filesystem::exists(target, ec) && !std::filesystem::is_directory(target, ec)) {
        *error = outDir + ": exists and is not a folder";
        return false;
    }
    std::vector<std::filesystem::path> made;
    if (!makeFolder(target, &made, error))
        return false;
    // Every page is drawn beside its name first; only when all are there do
    // they take their names, so a failure while drawing changes no file.
    setimages::Library images;
    images.folder = options.imageDir;
    std::vector<PageFile> files;
    bool ok = true;
    for (uint32_t page : pages) {
        files.push_back({target / pageFileName(page), {}});
        // createBeside may replace dest with the target of a link. When it fails, the entry is
        // popped, so cleanup never touches a temporary file that was never made.
        int fd = createBeside(&files.back(), error);
        if (fd < 0) {
            files.pop_back();
            ok = false;
            break;
        }
        ok = renderPage(set, page, images, fd, files.back().dest.string(), error);
        // A close error is reported only when drawing succeeded, so the first error is the one
        // kept.
        if (close(fd) != 0 && ok) {
            *error = files.back().dest.string() + ": " + std::strerror(errno);
            ok = false;
        }
        if (!ok)
            break;
    }
    // A single library serves all the pages, so an image at a given size loads only once in a run;
    // it must be released after the last page.
    setimages::release(images);
    for (size_t i = 0; ok && i < files.size(); ++i) {
        // rename replaces any page already in place. If one fails, the entries before it have
        // already taken their names; they are dropped from the list, so only the files not yet
        // renamed are deleted.
        std::filesystem::rename(files[i].tmp, files[i].dest, ec);
        if (ec) {
            *error = files[i].dest.string() + ": cannot put the page in place: " + ec.message();
            files.erase(files.begin(), files.begin() + long(i));
            ok = false;
        }
    }
    if (!ok) {
        removeTemporaries(files);
        // Folders that now hold pages renamed before the failure are not empty, so they stay.
        removeMadeFolders(made);
    }
    return ok;
}

// This returns the names of page files in outDir that this set would not write, sorted. It returns
// an empty list when pagesOf fails or the folder cannot be read.
std::vector<std::string> otherPages(const setfile::ScreenSet &set, const std::string &outDir)
{
    std::vector<uint32_t> pages;
    std::string error;
    std::vector<std::string> other;
    if (!pagesOf(set, &pages, &error))
        return other;
    std::set<std::string> own;
    for (uint32_t page : pages)
        own.insert(pageFileName(page));
    std::error_code ec;
    for (std::filesystem::directory_iterator it(outDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (isPageFile(name) && !own.count(name))
            other.push_back(name);
    }
    std::sort(other.begin(), other.end());
    return other;
}

} // namespace setrender
