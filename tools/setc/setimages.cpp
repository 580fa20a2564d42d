#include "setimages.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "settext.h"

namespace setimages {

namespace {

// Larger images are not loaded at all: a preview never needs them and a
// crafted header must not make the tool allocate gigabytes.
constexpr long long maxSourcePixels = 40LL * 1000 * 1000;
constexpr int maxDrawnSide = 4096;

std::vector<std::string> segments(const std::string &path)
{
    std::vector<std::string> out;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                out.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        out.push_back(part);
    return out;
}

// A Windows-1252 byte in lower case: ASCII and the accented letters, as
// Windows ignores their case in file names.
unsigned char lowerCp1252(unsigned char b)
{
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
        return b + 0x20;
    switch (b) {
    case 0x8A: // Š
    case 0x8C: // Œ
    case 0x8E: // Ž
        return b + 0x10;
    case 0x9F: // Ÿ
        return 0xFF;
    default:
        return b;
    }
}

std::string folded(const std::string &cp1252)
{
    std::string out = cp1252;
    for (char &c : out)
        c = char(lowerCp1252((unsigned char) c));
    return out;
}

// A file name on disk in Windows-1252, the set's encoding: converted from
// UTF-8, or kept as it is when it is no UTF-8 (a name unpacked from a
// Windows archive). False when no name in a set can be spelt like it.
bool diskNameInCp1252(const std::string &name, std::string *cp1252)
{
    if (!settext::isUtf8(name)) {
        *cp1252 = name;
        return true;
    }
    return settext::utf8ToCp1252(name, cp1252, nullptr);
}

// The entry of `dir` that `name` (Windows-1252) names, exactly or else in
// any letter case.
std::string entryOf(const std::filesystem::path &dir, const std::string &name)
{
    std::error_code ec;
    std::string utf8 = settext::cp1252ToUtf8(name);
    if (std::filesystem::exists(dir / utf8, ec))
        return utf8;
    std::string wanted = folded(name);
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string(), spelt;
        if (diskNameInCp1252(entry, &spelt) && folded(spelt) == wanted)
            return entry;
    }
    return std::string();
}

// gdk-pixbuf's RGB(A) rows to cairo's premultiplied native-endian ARGB32.
cairo_surface_t *toSurface(GdkPixbuf *pixbuf)
{
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < (alpha ? 4 : 3))
        return nullptr;
    const guchar *pixels = gdk_pixbuf_read_pixels(pixbuf);
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    unsigned char *out = cairo_image_surface_get_data(s);
    int outStride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        const guchar *p = pixels + size_t(y) * stride;
        uint32_t *q = reinterpret_cast<uint32_t *>(out + size_t(y) * outStride);
        for (int x = 0; x < w; ++x, p += channels) {
            uint32_t a = alpha ? p[3] : 255;
            uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
            q[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

cairo_surface_t *load(const std::string &path, int w, int h)
{
    int fullW = 0, fullH = 0;
    if (!gdk_pixbuf_get_file_info(path.c_str(), &fullW, &fullH))
        return nullptr;
    if (fullW <= 0 || fullH <= 0 || (long long) fullW * fullH > maxSourcePixels)
        return nullptr;
    GError *error = nullptr;
    GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file_at_scale(path.c_str(), w, h, FALSE, &error);
    if (error)
        g_error_free(error);
    if (!pixbuf)
        return nullptr;
    cairo_surface_t *s = toSurface(pixbuf);
    g_object_unref(pixbuf);
    return s;
}

} // namespace

std::string resolve(const std::string &folder, const std::string &relative)
{
    if (folder.empty() || relative.empty())
        return std::string();
    if (relative[0] == '\\' || relative[0] == '/' || relative.find(':') != std::string::npos)
        return std::string();
    std::filesystem::path at(folder);
    std::vector<std::string> parts = segments(relative);
    if (parts.empty())
        return std::string();
    for (const std::string &part : parts) {
        if (part == "." || part == "..")
            return std::string();
        std::string entry = entryOf(at, part);
        if (entry.empty())
            return std::string();
        at /= entry;
    }
    std::error_code ec;
    return std::filesystem::is_regular_file(at, ec) ? at.string() : std::string();
}

cairo_surface_t *image(Library &lib, const std::string &relative, int w, int h)
{
    if (lib.folder.empty() || w <= 0 || h <= 0)
        return nullptr;
    if (w > maxDrawnSide)
        w = maxDrawnSide;
    if (h > maxDrawnSide)
        h = maxDrawnSide;
    std::string key = relative + "|" + std::to_string(w) + "|" + std::to_string(h);
    auto it = lib.loaded.find(key);
    if (it != lib.loaded.end())
        return it->second;
    std::string path = resolve(lib.folder, relative);
    cairo_surface_t *s = path.empty() ? nullptr : load(path, w, h);
    if (!s)
        ++lib.missing;
    lib.loaded[key] = s;
    return s;
}

void release(Library &lib)
{
    for (auto &entry : lib.loaded)
        if (entry.second)
            cairo_surface_destroy(entry.second);
    lib.loaded.clear();
}

} // namespace setimages
