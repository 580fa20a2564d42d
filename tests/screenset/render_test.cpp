// setc's page previews: what comes first, what a placeholder says, the host's
// images from its folder, and the output folder's files. Tests
// look at drawing order, texts and the colours of image areas, never at the
// pixels of a font.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "setcheck.h"
#include "setimages.h"
#include "setrender.h"

using fixtures::designerSet;
using fixtures::plainButton;
using fixtures::TempDir;
using setfile::Record;
using setfile::ScreenSet;
namespace fs = std::filesystem;

namespace {

struct Pixel {
    int r, g, b;
};

void writeImage(const fs::path &path, const char *type, Pixel colour)
{
    fs::create_directories(path.parent_path());
    GdkPixbuf *p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 32, 32);
    gdk_pixbuf_fill(p, guint32(colour.r) << 24 | guint32(colour.g) << 16 | guint32(colour.b) << 8 |
                           0xFF);
    GError *error = nullptr;
    ASSERT_TRUE(gdk_pixbuf_save(p, path.c_str(), type, &error, NULL))
        << (error ? error->message : "");
    g_object_unref(p);
}

// The preview's pixel at x, y.
Pixel pixelAt(const fs::path &png, int x, int y)
{
    GError *error = nullptr;
    GdkPixbuf *p = gdk_pixbuf_new_from_file(png.c_str(), &error);
    EXPECT_NE(p, nullptr) << png << ": " << (error ? error->message : "");
    if (!p)
        return {-1, -1, -1};
    EXPECT_EQ(gdk_pixbuf_get_width(p), setrender::screenWidth);
    EXPECT_EQ(gdk_pixbuf_get_height(p), setrender::screenHeight);
    const guchar *at = gdk_pixbuf_read_pixels(p) + y * gdk_pixbuf_get_rowstride(p) +
                       x * gdk_pixbuf_get_n_channels(p);
    Pixel px{at[0], at[1], at[2]};
    g_object_unref(p);
    return px;
}

bool near(Pixel a, Pixel b, int tolerance = 12)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string show(Pixel p)
{
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

std::set<std::string> entries(const fs::path &dir)
{
    std::set<std::string> out;
    for (const auto &e : fs::directory_iterator(dir))
        out.insert(e.path().filename().string());
    return out;
}

const Pixel red{220, 20, 20}, green{20, 200, 20}, blue{20, 40, 230};

// The designer fixture with its images in DIR/host, named in other letter cases.
fs::path hostFolder(const TempDir &dir)
{
    fs::path host = dir.path / "host";
    writeImage(host / "buttons" / "zero.bmp", "bmp", red);
    writeImage(host / "Images" / "photo.jpg", "jpeg", blue);
    writeImage(host / "Bitmaps" / "Background.png", "png", green);
    return host;
}

} // namespace

TEST(ScreensetRender, LateBackgroundIsDrawnFirst)
{
    ScreenSet set = designerSet();
    size_t background = set.records.size() - 1;
    ASSERT_EQ(set.records[background].kind, setfile::kindBitmap);
    std::vector<size_t> order = setrender::drawOrder(set, 1);
    ASSERT_EQ(order.size(), set.records.size());
    EXPECT_EQ(order[0], background);
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_EQ(order[i], i - 1) << "the rest in file order";
}

TEST(ScreensetRender, WhatCountsAsABackground)
{
    ScreenSet set;
    auto bitmap = [](int l, int t, int r, int b) {
        Record x = plainButton();
        x.kind = setfile::kindBitmap;
        x.left = l, x.top = t, x.right = r, x.bottom = b;
        return x;
    };
    Record button = plainButton();
    button.left = 20, button.top = 20, button.right = 120, button.bottom = 50;
    set.records = {
        button,
        bitmap(10, 10, 200, 300),  // a panel enclosing the button
        bitmap(300, 10, 380, 34),  // a caption image
        bitmap(0, 0, 1016, 719),   // the designer's page background
        bitmap(-1, -2, 1366, 769), // a full page, off by a few pixels
        bitmap(10, 10, 200, 300),  // the same panel again on page 2, enclosing nothing there
    };
    set.records.back().page = 2;
    const bool expected[] = {false, true, false, true, true, false};
    for (size_t i = 0; i < set.records.size(); ++i)
        EXPECT_EQ(setrender::isBackground(set, i), expected[i]) << i;
    // Larger backgrounds under smaller ones, whatever their place in the file.
    EXPECT_EQ(setrender::drawOrder(set, 1), (std::vector<size_t>{4, 3, 1, 0, 2}));
}

TEST(ScreensetRender, PlaceholdersSayWhatTheControlIs)
{
    Record text = plainButton();
    text.kind = setfile::kindTextButton;
    text.altText = "Jog ON/OFF Ctrl-Alt-J";
    text.oemCode = 103;
    text.hotkey = 0;
    EXPECT_EQ(setrender::describe(text), "Jog ON/OFF Ctrl-Alt-J\nOEM 103");
    Record unknown = plainButton();
    unknown.kind = 77;
    unknown.altText = "Text";
    unknown.caption = "Spindle";
    EXPECT_EQ(setrender::describe(unknown), "kind 77\nSpindle");
    Record torch = plainButton();
    torch.image = "nuevo control\\Torch ON.png";
    torch.oemCode = 110;
    torch.hotkey = 116;
    EXPECT_EQ(setrender::describe(torch), "Torch ON\nOEM 110\nkey F5");
    Record script = plainButton();
    script.function = 34;
    script.hotkey = 36;
    script.script = "\r\n  DoButton( 24 )\r\nDoButton( 23 )\r\n";
    EXPECT_EQ(setrender::describe(script), "(no image)\nDoButton( 24 )\nkey Home");
    script.script = "If GetUserLED(1000) Then\r\n\tSetUserLED(1000,0)\r\n";
    EXPECT_EQ(setrender::describe(script), "(no image)\nIf GetUserLED(1000) Then...\nkey Home");
    struct Coded {
        uint32_t kind, function, oemCode;
        const char *format;
        const char *text;
    };
    for (Coded c :
         {Coded{setfile::kindLed, 56, 1005, "%4.4f", "LED 1005"},
          Coded{setfile::kindDro, 12, 1000, "%4.0f", "DRO 1000\n%4.0f"},
          Coded{setfile::kindDro, 12, 1000, "SDTL50H200%3.0f", "DRO\n1000\nbar\n50\nto\n200"}}) {
        Record r = plainButton();
        r.kind = c.kind, r.function = c.function, r.oemCode = c.oemCode, r.format = c.format;
        EXPECT_EQ(setrender::describe(r), c.text) << c.format;
    }
    struct Key {
        uint32_t code;
        const char *name;
    };
    for (Key k : {Key{116, "F5"}, Key{36, "Home"}, Key{67, "C"}, Key{0x831, "1 (0x831)"},
                  Key{0x837, "7 (0x837)"}, Key{0x70, "F1"}, Key{0x0D, "Enter"}, Key{0x07, "0x7"}})
        EXPECT_EQ(setrender::keyName(k.code), k.name) << k.code;
}

TEST(ScreensetRender, CheckAndRenderAgreeOnAMissingScript)
{
    for (const char *none : {"", "None", "None\r\n"}) {
        ScreenSet set;
        Record r = plainButton();
        r.function = 34;
        r.script = none;
        set.records.push_back(r);
        std::vector<setcheck::Finding> found = setcheck::check(set);
        ASSERT_EQ(found.size(), 1u) << '"' << none << '"';
        EXPECT_NE(found[0].text.find("without a script runs nothing"), std::string::npos)
            << found[0].text;
        EXPECT_EQ(setrender::describe(r), "(no image)\nscript (empty)\nkey 7 (0x837)")
            << '"' << none << '"';
    }
}

TEST(ScreensetRender, HostImagesAndPlaceholders)
{
    TempDir dir;
    fs::path host = hostFolder(dir);
    ScreenSet set = designerSet();
    Record missing = plainButton();
    missing.image = "Buttons\\Gone.png";
    missing.left = 600, missing.top = 10, missing.right = 700, missing.bottom = 60;
    set.records.push_back(missing);
    std::string error;
    ASSERT_TRUE(setrender::renderPages(set, (dir.path / "out").string(),
                                       setrender::Options{host.string()}, &error))
        << error;
    fs::path page = dir.path / "out" / "page1.png";
    EXPECT_EQ(entries(dir.path / "out"), (std::set<std::string>{"page1.png"}));
    // The late background's image around the controls, not over them.
    EXPECT_TRUE(near(pixelAt(page, 900, 600), green)) << show(pixelAt(page, 900, 600));
    Pixel list = pixelAt(page, 14, 14); // inside the G-code list, clear of its text
    EXPECT_TRUE(near(list, {51, 51, 26}, 3)) << "G-code list hidden: " << show(list);
    // The BMP and the JPG named in other letter cases, drawn in their rectangles.
    EXPECT_TRUE(near(pixelAt(page, 455, 85), red)) << show(pixelAt(page, 455, 85));
    EXPECT_TRUE(near(pixelAt(page, 455, 125), blue, 24)) << show(pixelAt(page, 455, 125));
    // No file: the placeholder of a button.
    EXPECT_TRUE(near(pixelAt(page, 603, 13), {31, 56, 115}, 3)) << show(pixelAt(page, 603, 13));

    // Without the host's folder every control is its placeholder; the background too.
    ASSERT_TRUE(
        setrender::renderPages(set, (dir.path / "plain").string(), setrender::Options(), &error))
        << error;
    Pixel plainBackground = pixelAt(dir.path / "plain" / "page1.png", 900, 600);
    EXPECT_TRUE(near(plainBackground, {48, 51, 59}, 3)) << show(plainBackground);
    EXPECT_TRUE(near(pixelAt(dir.path / "plain" / "page1.png", 14, 14), {51, 51, 26}, 3));
}

// Names in the set are Windows-1252; on disk they are UTF-8 (or, unpacked
// from a Windows archive, the same Windows-1252 bytes). Letter case is
// ignored for accented letters as Windows ignores it.
TEST(ScreensetRender, ImageNamesOutsideAscii)
{
    struct Case {
        const char *stored; // Windows-1252, as in the record
        const char *onDisk; // relative to the host's folder
        bool found;
    };
    const Case cases[] = {
        {"Bot\xF3n.png", "Bot\xC3\xB3n.png", true}, // Botón.png as it is
        {"Bot\xF3n.png", "BOT\xC3\x93N.PNG", true}, // BOTÓN.PNG
        {"BOT\xD3N.png", "bot\xC3\xB3n.png", true}, // botón.png
        {"Bot\xF3n.png", "BOT\xD3N.png", true},     // Windows-1252 bytes on disk
        {"Dise\xF1o\\Bot\xF3n.png", "DISE\xC3\x91O/bot\xC3\xB3n.png", true}, // a folder too
        {"\x8A"
         "alida.png",
         "\xC5\xA1"
         "alida.png",
         true},                                      // Šalida.png as šalida.png
        {"Bot\xF3n.png", "Boton.png", false},        // no accent is another name
        {"Bot\xF3n.png", "BOT\xC3\x92N.png", false}, // nor is another accent (Ò)
    };
    for (const Case &c : cases) {
        TempDir dir;
        fs::path file = dir.path / c.onDisk;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        std::string found = setimages::resolve(dir.path.string(), c.stored);
        EXPECT_EQ(found, c.found ? file.string() : std::string()) << c.onDisk;
    }
}

std::string bytesOf(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pages go into the folder OUTDIR leads to, each written beside its name
// and renamed into place; no file the render did not write is moved or
// removed, and nothing is left beside the pages.
TEST(ScreensetRender, WritesThePagesIntoTheFolderAndLeavesTheRest)
{
    TempDir dir;
    ScreenSet set = designerSet();
    set.records[0].page = 2;
    std::string error;

    // A folder that holds the user's file, an earlier page 1 and a page
    // this set does not have.
    fs::path out = dir.path / "screens";
    fs::create_directories(out);
    std::ofstream(out / "page1.png") << "earlier";
    std::ofstream(out / "page9.png") << "stale";
    std::ofstream(out / "notes.txt") << "mine";
    ASSERT_TRUE(setrender::renderPages(set, out.string(), setrender::Options(), &error)) << error;
    EXPECT_EQ(entries(out),
              (std::set<std::string>{"notes.txt", "page1.png", "page2.png", "page9.png"}));
    EXPECT_EQ(bytesOf(out / "notes.txt"), "mine");
    EXPECT_EQ(bytesOf(out / "page9.png"), "stale");
    EXPECT_EQ(bytesOf(out / "page1.png").compare(0, 4, "\x89PNG"), 0) << "page 1 not replaced";
    EXPECT_EQ(setrender::otherPages(set, out.string()), std::vector<std::string>{"page9.png"});
    EXPECT_EQ(entries(dir.path), (std::set<std::string>{"screens"}));

    // OUTDIR a link to a folder: the link stays a link, the user's file stays
    // where it was with its bytes, the pages land in the linked folder; a
    // page that is a link is written where it leads.
    fs::path linked = dir.path / "linked", link = dir.path / "link";
    fs::create_directories(linked);
    std::ofstream(linked / "notas.txt") << "mis notas\n";
    std::ofstream(dir.path / "elsewhere.png") << "old";
    fs::create_symlink(dir.path / "elsewhere.png", linked / "page2.png");
    fs::create_symlink(linked, link);
    ASSERT_TRUE(setrender::renderPages(set, link.string(), setrender::Options(), &error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(entries(linked), (std::set<std::string>{"notas.txt", "page1.png", "page2.png"}));
    EXPECT_EQ(bytesOf(linked / "notas.txt"), "mis notas\n");
    EXPECT_TRUE(fs::is_symlink(linked / "page2.png"));
    EXPECT_EQ(bytesOf(dir.path / "elsewhere.png").compare(0, 4, "\x89PNG"), 0);
    EXPECT_EQ(entries(dir.path),
              (std::set<std::string>{"elsewhere.png", "link", "linked", "screens"}));

    // A missing folder is made, with the folders above it.
    ASSERT_TRUE(setrender::renderPages(set, (dir.path / "new" / "deeper").string(),
                                       setrender::Options(), &error))
        << error;
    EXPECT_EQ(entries(dir.path / "new" / "deeper"),
              (std::set<std::string>{"page1.png", "page2.png"}));
}

TEST(ScreensetRender, AFailureLeavesTheFolderAsItWas)
{
    TempDir dir;
    ScreenSet set = designerSet();
    set.records[0].page = 2;
    std::string error;

    // The target is a file.
    fs::path file = dir.path / "file";
    std::ofstream(file) << "keep";
    EXPECT_FALSE(setrender::renderPages(set, file.string(), setrender::Options(), &error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
    EXPECT_EQ(bytesOf(file), "keep");
    // A link that leads to nothing.
    fs::create_symlink(dir.path / "gone", dir.path / "dangling");
    EXPECT_FALSE(setrender::renderPages(set, (dir.path / "dangling").string(), setrender::Options(),
                                        &error));
    EXPECT_NE(error.find("a link that leads to nothing"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.path / "gone"));
    // A folder in the way of page 2: page 1, drawn first, does not take its
    // name either, and nothing is left beside the pages.
    fs::path out = dir.path / "screens";
    fs::create_directories(out / "page2.png");
    std::ofstream(out / "page1.png") << "earlier";
    EXPECT_FALSE(setrender::renderPages(set, out.string(), setrender::Options(), &error));
    EXPECT_NE(error.find("page2.png: a folder is in the way"), std::string::npos) << error;
    EXPECT_EQ(entries(out), (std::set<std::string>{"page1.png", "page2.png"}));
    EXPECT_EQ(bytesOf(out / "page1.png"), "earlier");
    EXPECT_EQ(entries(dir.path), (std::set<std::string>{"dangling", "file", "screens"}));
    // A folder that cannot be made (not as root, who may write anywhere).
    fs::path blocked = dir.path / "blocked";
    ASSERT_EQ(chmod(dir.path.c_str(), 0500), 0);
    bool root = access(dir.path.c_str(), W_OK) == 0;
    if (!root) {
        EXPECT_FALSE(setrender::renderPages(set, blocked.string(), setrender::Options(), &error));
        EXPECT_EQ(entries(dir.path), (std::set<std::string>{"dangling", "file", "screens"}));
    }
    chmod(dir.path.c_str(), 0700);
}

TEST(ScreensetRender, BoundedWork)
{
    ScreenSet set;
    for (uint32_t page = 0; page < 1000; ++page) {
        Record r = plainButton();
        r.page = page * 7919;
        set.records.push_back(r);
    }
    TempDir dir;
    std::string error;
    std::vector<uint32_t> pages;
    EXPECT_FALSE(setrender::pagesOf(set, &pages, &error));
    EXPECT_NE(error.find("more than 64 different pages"), std::string::npos) << error;
    EXPECT_FALSE(
        setrender::renderPages(set, (dir.path / "out").string(), setrender::Options(), &error));
    EXPECT_TRUE(entries(dir.path).empty());
    set.records.resize(setrender::maxPages);
    EXPECT_TRUE(setrender::pagesOf(set, &pages, &error));
    EXPECT_EQ(pages.size(), setrender::maxPages);
}
