#include "port.h"

#include "line_settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace thcsim {

namespace {

std::string sysError(const std::string &what) { return what + ": " + strerror(errno); }

// The line's speed as termios names it.
constexpr speed_t lineSpeed()
{
    switch (lineBaud) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}
static_assert(lineSpeed() != B0, "a line speed that termios names");
static_assert(lineDataBits == 8, "CS8 below");

// The line as the device sees it (line_settings.h), with no processing at
// all, so bytes pass exactly as sent.
bool setRawLine(int fd)
{
    struct termios t;
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t); // no echo, no CR/LF mapping, no signals
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD; // CLOCAL: ignore modem lines, no hangup on DCD
    if (lineStopBits == 2)
        t.c_cflag |= CSTOPB;
    t.c_iflag &= ~(IXON | IXOFF | IXANY); // the protocol is text: no XON/XOFF
    // VMIN 1 with O_NONBLOCK: an empty read is EAGAIN, so a read of 0 bytes
    // means a hang-up (with VMIN 0 it would mean "no data" as well).
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, lineSpeed());
    cfsetospeed(&t, lineSpeed());
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Our link, if the path still names it (someone may have replaced it).
bool linkIsOurs(const Port &p)
{
    char target[4096];
    ssize_t n = readlink(p.link.c_str(), target, sizeof target - 1);
    if (n < 0)
        return false;
    target[n] = 0;
    return p.slavePath == target;
}

} // namespace

std::string openDevice(const std::string &path, Port *p)
{
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return sysError("cannot open " + path);
    if (!isatty(fd)) {
        close(fd);
        return path + " is not a terminal device";
    }
    if (!setRawLine(fd)) {
        std::string e = sysError("cannot set the line of " + path);
        close(fd);
        return e;
    }
    p->fd = fd;
    p->ownPty = false;
    return "";
}

std::string openLinkedPty(const std::string &link, Port *p)
{
    struct stat st;
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        return link + " exists and is not a symlink; not replacing it";

    int m = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m < 0)
        return sysError("posix_openpt");
    if (grantpt(m) != 0 || unlockpt(m) != 0) {
        std::string e = sysError("cannot unlock the pty");
        close(m);
        return e;
    }
    const char *name = ptsname(m);
    if (!name) {
        std::string e = sysError("ptsname");
        close(m);
        return e;
    }
    std::string slave = name;
    // Make the slave raw before anyone opens it: a pty starts in cooked mode
    // with echo, which would bounce every received line back at the sender.
    // The settings stay with the pty while we hold the master.
    int s = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s < 0 || !setRawLine(s)) {
        std::string e = sysError("cannot set up " + slave);
        if (s >= 0)
            close(s);
        close(m);
        return e;
    }
    close(s);

    // Publish atomically: a stale link from an earlier run is replaced, and
    // the path never points nowhere in between.
    std::string tmp = link + ".thcsim." + std::to_string(getpid());
    unlink(tmp.c_str());
    if (symlink(slave.c_str(), tmp.c_str()) != 0 || rename(tmp.c_str(), link.c_str()) != 0) {
        std::string e = sysError("cannot link " + link + " to " + slave);
        unlink(tmp.c_str());
        close(m);
        return e;
    }
    p->fd = m;
    p->ownPty = true;
    p->slavePath = slave;
    p->link = link;
    return "";
}

bool peerPresent(const Port &p)
{
    if (!p.ownPty)
        return p.fd >= 0;
    // A master reports POLLHUP while no one holds the slave open.
    struct pollfd pf = {p.fd, 0, 0};
    if (poll(&pf, 1, 0) < 0)
        return false;
    return !(pf.revents & POLLHUP);
}

void dropUnread(const Port &p)
{
    if (p.fd >= 0)
        tcflush(p.fd, TCOFLUSH);
}

void closePort(Port *p)
{
    if (!p->link.empty()) {
        if (linkIsOurs(*p))
            unlink(p->link.c_str());
        p->link.clear();
    }
    if (p->fd >= 0) {
        close(p->fd);
        p->fd = -1;
    }
}

} // namespace thcsim
