// Small screen sets and a scratch folder for the format, check, render and view tests.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "setfile.h"
#include "setkinds.h"

namespace fixtures {

using setfile::Record;
using setfile::ScreenSet;

inline Record plainButton()
{
    Record r;
    r.function = 32;
    r.kind = setfile::kindButton;
    r.page = 1;
    r.altText = "Text";
    r.script = "None\r\n";
    r.image = "None";
    r.caption = "Text";
    r.oemCode = 7;
    r.hotkey = 0x837;
    r.format = "%4.4f";
    r.left = -14;
    r.top = -2;
    r.right = 263;
    r.bottom = 735;
    return r;
}

// What the six sets made by the host's designer have in common: integer DRO
// formats, scripts ending lines with a bare CR, kind 4 text buttons, a page
// background after the controls on it, images by relative path.
inline ScreenSet designerSet()
{
    ScreenSet set;
    Record list = plainButton();
    list.kind = setfile::kindGcodeList;
    list.function = 0;
    list.oemCode = 13;
    list.left = 10, list.top = 10, list.right = 400, list.bottom = 300;
    set.records.push_back(list);
    Record hex = plainButton();
    hex.kind = setfile::kindDro;
    hex.function = 12;
    hex.oemCode = 800;
    hex.format = "%X";
    hex.left = 410, hex.top = 10, hex.right = 500, hex.bottom = 30;
    set.records.push_back(hex);
    Record hex8 = hex;
    hex8.format = "%8X";
    hex8.top = 40, hex8.bottom = 60;
    set.records.push_back(hex8);
    Record script = plainButton();
    script.function = 34;
    script.script = "Code \"G92.2\"\rCall SetDRO(0, 0)\r";
    script.image = "Buttons\\Zero.bmp";
    script.left = 410, script.top = 70, script.right = 500, script.bottom = 100;
    set.records.push_back(script);
    Record mixed = script;
    mixed.script = "DoOEMButton(1000)\r\nDoOEMButton(1001)\r";
    mixed.image = "Images\\photo.JPG";
    mixed.top = 110, mixed.bottom = 140;
    set.records.push_back(mixed);
    Record text = plainButton();
    text.kind = setfile::kindTextButton;
    text.altText = "Load G-Code";
    text.oemCode = 216;
    text.hotkey = 0;
    text.left = 410, text.top = 150, text.right = 500, text.bottom = 180;
    set.records.push_back(text);
    Record background = plainButton();
    background.kind = setfile::kindBitmap;
    background.function = 0;
    background.oemCode = 0;
    background.hotkey = 0;
    background.image = "Bitmaps\\Background.png";
    background.left = 0, background.top = 0, background.right = 1020, background.bottom = 722;
    set.records.push_back(background);
    return set;
}

// A fresh folder under the test's temporary folder, removed at the end.
struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "setc-test-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        path = mkdtemp(name.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace fixtures
