// setc view's page, natively: what goes into the one file (each image file
// once, no text of the set loose in the markup), how big it gets, and what
// it refuses. What the page does is tested in a browser (view_browser_test.py).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "setview.h"
#include "sha256.h"

using fixtures::designerSet;
using fixtures::plainButton;
using fixtures::TempDir;
using setfile::Record;
using setfile::ScreenSet;
namespace fs = std::filesystem;

namespace {

// Null until main sets it from the one argument left after the test framework's own flags;
// shippedSet reads from this path.
const char *gSetPath = nullptr;

// Overlapping matches count too, since each search resumes one character past the last hit: "aa"
// occurs 3 times in "aaaa".
size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// An empty imageDir means no host folder, so images are not looked for. A refused page fails the
// test, but the empty html is still returned.
std::string pageOf(const ScreenSet &set, const std::string &imageDir = "")
{
    std::string html, error;
    EXPECT_TRUE(setview::page(set, {imageDir, "test.set"}, &html, &error)) << error;
    return html;
}

// Reads the whole file as bytes. An unreadable or unparsable file fails the test and returns
// whatever the read left in the set.
ScreenSet shippedSet()
{
    std::ifstream in(gSetPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScreenSet set;
    std::string error;
    EXPECT_TRUE(
        setfile::read(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &set, &error))
        << gSetPath << ": " << error;
    return set;
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    // Parent folders are made first, so a nested name such as Bitmaps/Background.png can go
    // straight into a fresh TempDir.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(ScreensetView, TwoThousandRecordsStayUnderTwoMegabytes)
{
    // Copies the shipped records, stopping at exactly 2000. With 300 shipped records, copies 0 to
    // 5 are whole and copy 6 holds the last 200, on pages shifted by 600.
    ScreenSet shipped = shippedSet(), big;
    // The shipped set's records again and again, each copy on pages of its own.
    for (uint32_t copy = 0; big.records.size() < 2000; ++copy) {
        for (const Record &r : shipped.records) {
            if (big.records.size() == 2000)
                break;
            big.records.push_back(r);
            big.records.back().page += 100 * copy;
        }
    }
    std::string html = pageOf(big);
    EXPECT_LT(html.size(), 2u * 1024 * 1024);
}

TEST(ScreensetView, EachImageFileOnceAndOnlyImages)
{
    TempDir dir;
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(64, 'p');
    writeFile(dir.path / "Bitmaps" / "Background.png", png);
    writeFile(dir.path / "buttons" / "zero.bmp", "BM" + std::string(64, 'b'));
    // A real name with bytes that are no image, so the page must carry a note instead of a data
    // URI.
    writeFile(dir.path / "Images" / "photo.JPG", "not a picture at all");
    ScreenSet set = designerSet();
    // On disk the file is buttons/zero.bmp, so both spellings must resolve to the same file.
    Record again = set.records[3]; // "Buttons\Zero.bmp", named in another case below
    again.image = "BUTTONS\\ZERO.BMP";
    set.records.push_back(again);
    std::string html = pageOf(set, dir.path.string());
    EXPECT_EQ(count(html, "data:image/png;base64,"), 1u);
    EXPECT_EQ(count(html, "data:image/bmp;base64,"), 1u) << "one file, named twice";
    EXPECT_EQ(count(html, "data:image/"), 2u);
    // The backslash of the stored name appears doubled in the page's text.
    EXPECT_NE(html.find("Images\\\\photo.JPG: found, but not a PNG, JPEG, GIF or BMP file"),
              std::string::npos);
    // Without the host's folder nothing is looked for.
    std::string plain = pageOf(set);
    EXPECT_EQ(count(plain, "data:image/"), 0u);
    EXPECT_NE(plain.find("not looked for (no --images folder)"), std::string::npos);
}

TEST(ScreensetView, TextOfTheSetStaysInsideTheData)
{
    ScreenSet set;
    set.records.push_back(plainButton());
    std::string plainPage = pageOf(set);
    Record &r = set.records.back();
    // A closing script tag, a comment opener and marker-like words, all of which must stay inert
    // text.
    r.caption = "</script><script>alert(1)</script><!-- @DATA@ @JS@";
    r.script = "</SCRIPT>\r\n";
    r.function = 34;
    std::string page = pageOf(set);
    // No more closing script tags than the plain page has, so the caption added none.
    EXPECT_EQ(count(page, "</script"), count(plainPage, "</script"));
    EXPECT_EQ(count(page, "<!--"), 0u);
    EXPECT_EQ(count(page, "</SCRIPT"), 0u);
    EXPECT_NE(page.find("\\u003c/script\\u003e\\u003cscript\\u003ealert(1)"), std::string::npos);
    EXPECT_NE(page.find("@DATA@ @JS@"), std::string::npos) << "markers in the data stay as text";
}

TEST(ScreensetView, RefusesWhatIsNoScreenSet)
{
    ScreenSet empty, manyPages, manyRecords;
    // Pages 0 through 64 make 65 different pages, one over the limit; 20001 records likewise
    // exceed 20000 by one.
    for (uint32_t page = 0; page <= 64; ++page) {
        manyPages.records.push_back(plainButton());
        manyPages.records.back().page = page;
    }
    manyRecords.records.assign(20001, plainButton());
    struct Case {
        const ScreenSet *set;
        const char *message;
    } cases[] = {
        {&empty, "no control records: not a screen set"},
        {&manyPages, "records on more than 64 different pages"},
        {&manyRecords, "20001 records, more than the 20000 a view shows"},
    };
    for (const Case &c : cases) {
        // Starting html at "kept" shows that a refused page leaves the output untouched.
        std::string html = "kept", error;
        EXPECT_FALSE(setview::page(*c.set, {}, &html, &error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(html, "kept");
    }
}

TEST(ScreensetView, ThePolicyLetsOnlyThePagesOwnScriptRun)
{
    // FIPS 180-4's examples: the empty text, one block, two blocks, many.
    struct Case {
        std::string text;
        const char *digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case &c : cases) {
        std::string hex;
        // Each digest byte becomes two lowercase hex digits; the three-char buffer holds them plus
        // the terminator.
        for (unsigned char b : sha256::digest(c.text)) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        EXPECT_EQ(hex, c.digest) << c.text.size() << " bytes";
    }
    // The policy names one script by its hash and allows nothing inline;
    // whether the hash fits is seen in the browser, where the page must run.
    std::string html = pageOf(designerSet());
    size_t from = html.find("script-src ");
    ASSERT_NE(from, std::string::npos);
    // Takes the directive from "script-src " up to the next ';'.
    std::string scripts = html.substr(from, html.find(';', from) - from);
    EXPECT_EQ(scripts.rfind("script-src 'sha256-", 0), 0u) << scripts;
    // A 32-byte SHA-256 digest in base64 is 44 characters: ceil(32/3) = 11 groups of 4, the last
    // padded with one '='.
    EXPECT_EQ(scripts.size(), std::string("script-src 'sha256-'").size() + 44) << scripts;
    // Exactly one "unsafe-" keyword may appear in the page, and the message attributes it to
    // style-src.
    EXPECT_EQ(count(html, "unsafe-"), 1u) << "style-src only";
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed the framework's flags, so argc counts only the program
    // and the set path. Anything else exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SET\n", argv[0]);
        return 2;
    }
    gSetPath = argv[1];
    return RUN_ALL_TESTS();
}
