// The host's images for the page previews: a record names its image by a
// path relative to the host's folder ("nuevo control\Ref X.png"); this finds
// the file under a given folder (letter case ignored, as on Windows), loads
// it through gdk-pixbuf (PNG, BMP, JPG and the rest of its formats) at the
// size it is drawn and keeps it for the next record that names it.
#pragma once

#include <cairo.h>

#include <map>
#include <string>

namespace setimages {

struct Library {
    std::string folder; // the host's folder; empty: no images
    std::map<std::string, cairo_surface_t *>
        loaded;      // "path|w|h" -> image, nullptr when it would not load
    int missing = 0; // names that found no file or did not load
};

// The file that `relative` (as the set stores it: Windows-1252, backslashes,
// any letter case, accented letters too) names under `folder`, whose names
// are UTF-8; "" when there is none. Absolute paths and ".." are not followed.
std::string resolve(const std::string &folder, const std::string &relative);

// The image scaled to w x h, or nullptr (then the caller draws its
// placeholder). The surface stays owned by the library.
cairo_surface_t *image(Library &lib, const std::string &relative, int w, int h);

void release(Library &lib);

} // namespace setimages
