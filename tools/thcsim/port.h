// The device's end of the serial line: an existing tty, or a pty of our own
// published under a symlink. POSIX only.
#pragma once

#include <string>

namespace thcsim {

struct Port {
    int fd = -1;           // the tty, or the pty master
    bool ownPty = false;   // true: fd is a master and the peer opens slavePath
    std::string slavePath; // the pty's slave side (ownPty only)
    std::string link;      // symlink we made to slavePath, removed at close
};

// Opens an existing tty raw, at the device's line (line_settings.h),
// non-blocking. "" or the error.
std::string openDevice(const std::string &path, Port *p);
// Creates a pty (raw, the device's line) and links `link` to its slave. ""
// or the error.
std::string openLinkedPty(const std::string &link, Port *p);
// Whether the other side holds the line open now. Always true for a device.
bool peerPresent(const Port &p);
// Drops what we wrote that the other side has not read yet.
void dropUnread(const Port &p);
// Closes the line and removes our link. Safe to call twice.
void closePort(Port *p);

} // namespace thcsim
