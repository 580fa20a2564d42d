#include "setrender.h"

#include <cairo.h>

#include <cstdio>
#include <set>

#include "settext.h"

namespace setrender {

using setfile::Record;

namespace {

struct Rgb {
    double r, g, b;
};

Rgb kindColour(uint32_t kind) {
    switch (kind) {
    case setfile::kindDro: return {0.10, 0.25, 0.12};
    case setfile::kindBitmap: return {0.30, 0.30, 0.36};
    case setfile::kindLed: return {0.55, 0.45, 0.05};
    case setfile::kindLabel: return {0.16, 0.16, 0.20};
    case setfile::kindButton: return {0.12, 0.22, 0.45};
    case setfile::kindMdi: return {0.05, 0.30, 0.30};
    case setfile::kindGcodeList: return {0.20, 0.20, 0.10};
    case setfile::kindToolpath: return {0.05, 0.05, 0.15};
    default: return {0.45, 0.10, 0.10};
    }
}

bool isNone(const std::string& s) { return s.empty() || s == "None"; }

// "nuevo control\Diagnostics\Ref X.png" -> "Ref X"
std::string imageStem(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// A page or panel background: a bitmap of (nearly) the screen's height.
bool isBackground(const Record& r) {
    return r.kind == setfile::kindBitmap && r.right - r.left >= 200 && r.bottom - r.top >= screenHeight - 20;
}

std::string firstLine(const std::string& s) {
    size_t end = s.find_first_of("\r\n");
    return end == std::string::npos ? s : s.substr(0, end);
}

std::string functionText(const Record& r) {
    if (r.function == 0xFFFFFFFFu) return "fn -1";
    return "fn " + std::to_string(r.function);
}

// Draws `text` in the box, one line per '\n', shrinking the font until it fits.
void boxText(cairo_t* cr, const std::string& text, double x, double y, double w, double h, Rgb ink) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? nl : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    double size = 12;
    for (; size > 6; size -= 0.5) {
        cairo_set_font_size(cr, size);
        double widest = 0;
        for (const std::string& l : lines) {
            cairo_text_extents_t e;
            cairo_text_extents(cr, l.c_str(), &e);
            if (e.x_advance > widest) widest = e.x_advance;
        }
        if (widest <= w - 4 && size * 1.15 * lines.size() <= h - 2) break;
    }
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
    double lineHeight = size * 1.15;
    double top = y + (h - lineHeight * lines.size()) / 2 + size * 0.9;
    for (size_t i = 0; i < lines.size(); ++i) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, lines[i].c_str(), &e);
        cairo_move_to(cr, x + (w - e.x_advance) / 2, top + i * lineHeight);
        cairo_show_text(cr, lines[i].c_str());
    }
    cairo_restore(cr);
}

void drawRecord(cairo_t* cr, const Record& r) {
    double x = r.left, y = r.top, w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    Rgb fill = kindColour(r.kind);
    if (r.kind == setfile::kindLed) {
        double d = (w < h ? w : h) - 2;
        cairo_set_source_rgb(cr, fill.r, fill.g, fill.b);
        cairo_new_path(cr);
        if (w > 2 * h || h > 2 * w) {
            cairo_rectangle(cr, x + 1, y + 1, w - 2, h - 2);  // bar LED
        } else {
            cairo_arc(cr, x + w / 2, y + h / 2, d / 2, 0, 6.2832);
        }
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 1.0, 0.85, 0.2);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (w >= 40) boxText(cr, describe(r), x, y, w, h, {1, 1, 1});
        else {
            // Small lamps: the code goes just outside, under the lamp.
            boxText(cr, describe(r).substr(4), x - 8, y + h, w + 16, 10, {1, 0.9, 0.5});
        }
        return;
    }
    cairo_set_source_rgb(cr, fill.r, fill.g, fill.b);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill_preserve(cr);
    Rgb edge = r.kind == setfile::kindButton ? Rgb{0.5, 0.7, 1.0}
             : r.kind == setfile::kindDro    ? Rgb{0.3, 0.9, 0.4}
             : r.kind == setfile::kindLabel  ? Rgb{0.45, 0.45, 0.5}
                                             : Rgb{0.7, 0.7, 0.7};
    cairo_set_source_rgb(cr, edge.r, edge.g, edge.b);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    Rgb ink = r.kind == setfile::kindDro ? Rgb{0.6, 1.0, 0.6} : Rgb{1, 1, 1};
    if (w >= 16) boxText(cr, describe(r), x, y, w, h, ink);  // separators stay plain
}

void drawBackground(cairo_t* cr, const Record& r) {
    double x = r.left, y = r.top, w = double(r.right) - r.left, h = double(r.bottom) - r.top;
    cairo_set_source_rgb(cr, 0.19, 0.20, 0.23);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.5);
    cairo_set_font_size(cr, 11);
    std::string text = "background: " + settext::cp1252ToUtf8(r.image);
    cairo_move_to(cr, (x < 0 ? 0 : x) + 4, (y < 0 ? 0 : y) + h - 6 > screenHeight ? screenHeight - 6 : y + h - 6);
    cairo_show_text(cr, text.c_str());
}

bool renderPage(const setfile::ScreenSet& set, uint32_t page, const std::string& path, std::string* error) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, screenWidth, screenHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Backgrounds first whatever their place in the file, so they never hide controls.
    for (const Record& r : set.records)
        if (r.page == page && isBackground(r)) drawBackground(cr, r);
    for (const Record& r : set.records)
        if (r.page == page && !isBackground(r)) drawRecord(cr, r);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_font_size(cr, 11);
    std::string title = "page " + std::to_string(page);
    cairo_move_to(cr, screenWidth - 60, 12);
    cairo_show_text(cr, title.c_str());
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error) *error = path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace

std::string describe(const Record& r) {
    std::string code = r.function == 12 || r.function == 56 || r.function == 32
                           ? std::to_string(r.oemCode)
                           : functionText(r);
    switch (r.kind) {
    case setfile::kindDro: {
        long low = 0, high = 0;
        if (std::sscanf(r.format.c_str(), "SDTL%ldH%ld", &low, &high) == 2)  // skinned bar
            return "DRO\n" + code + "\nbar\n" + std::to_string(low) + "\nto\n" + std::to_string(high);
        return "DRO " + code + "\n" + settext::cp1252ToUtf8(r.format);
    }
    case setfile::kindLed: return "LED " + code;
    case setfile::kindLabel: return settext::cp1252ToUtf8(r.caption);
    case setfile::kindBitmap: return settext::cp1252ToUtf8(imageStem(r.image));
    case setfile::kindMdi: return "MDI line";
    case setfile::kindGcodeList: return "G-code list";
    case setfile::kindToolpath: return "toolpath";
    case setfile::kindButton: {
        std::string face = isNone(r.image) ? std::string("(no image)") : imageStem(r.image);
        std::string action = r.function == 32   ? "OEM " + std::to_string(r.oemCode)
                             : r.function == 34 ? "script"
                             : r.function == 33 ? firstLine(r.script)
                                                : functionText(r);
        if (r.hotkey) {
            char key[32];
            std::snprintf(key, sizeof key, r.hotkey < 0x100 ? " key %u" : " key 0x%X", r.hotkey);
            action += key;
        }
        return settext::cp1252ToUtf8(face) + "\n" + settext::cp1252ToUtf8(action);
    }
    default: return "kind " + std::to_string(r.kind);
    }
}

bool renderPages(const setfile::ScreenSet& set, const std::string& outDir, std::string* error) {
    std::set<uint32_t> pages;
    for (const Record& r : set.records) pages.insert(r.page);
    for (uint32_t page : pages) {
        if (!renderPage(set, page, outDir + "/page" + std::to_string(page) + ".png", error)) return false;
    }
    return true;
}

}  // namespace setrender
