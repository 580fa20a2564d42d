// thcsim end to end: the real program on a pty, driven the way the plug-in
// drives a COM port (open, configure, frames, close, open again).
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Every wait below ends on a condition: this is only its guard against a
// hang. A quiet run meets each condition well within a few seconds (the
// longest, the cut script, plays 2.6 s), so a minute leaves room for a
// machine many times slower.
constexpr double hangGuard = 60;

struct SimRun {
    std::string dir;
    pid_t pid = -1;
};

double now()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool contains(const std::string &hay, const std::string &needle)
{
    return hay.find(needle) != std::string::npos;
}

std::string outOf(const SimRun &r) { return slurp(r.dir + "/out"); }
std::string errOf(const SimRun &r) { return slurp(r.dir + "/err"); }

// The end of what came over the line, bytes a message can show.
std::string shown(const std::string &bytes)
{
    size_t from = bytes.size() > 400 ? bytes.size() - 400 : 0;
    std::string s = std::to_string(bytes.size()) + " bytes" + (from ? ", ending \"" : ": \"");
    for (size_t i = from; i < bytes.size(); i++) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            s += "\\n";
        } else if (c >= 32 && c < 127 && c != '\\') {
            s += static_cast<char>(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        }
    }
    return s + "\"";
}

// Whether the run has ended, without reaping it (waitExit does that).
bool ended(const SimRun &r)
{
    siginfo_t si = {};
    return waitid(P_PID, static_cast<id_t>(r.pid), &si, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           si.si_pid == r.pid;
}

std::string runReport(const SimRun &r)
{
    return std::string(ended(r) ? "thcsim has ended" : "thcsim is still running") +
           "; its stdout:\n" + outOf(r) + "its stderr:\n" + errOf(r);
}

SimRun start(std::vector<std::string> args)
{
    SimRun r;
    char tmpl[] = "/tmp/thcsim-test-XXXXXX";
    r.dir = mkdtemp(tmpl);
    for (std::string &a : args)
        if (a.compare(0, 5, "@LINK") == 0)
            a = r.dir + "/com7";
        else if (a.compare(0, 4, "@DIR") == 0)
            a = r.dir + a.substr(4);
    r.pid = fork();
    if (r.pid == 0) {
        int out = open((r.dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((r.dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        // Nothing of the test's own (a pty master above all) may live on in
        // the child, or closing it in the test would not hang the line up.
        for (int fd = 3; fd < 1024; fd++)
            close(fd);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(THCSIM_PATH));
        for (std::string &a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(THCSIM_PATH, argv.data());
        _exit(127);
    }
    return r;
}

// Exit status of the run; -1, a failure that says what the run printed, if it
// did not end within the guard.
int waitExit(SimRun *r)
{
    double end = now() + hangGuard;
    while (now() < end) {
        int st;
        if (waitpid(r->pid, &st, WNOHANG) == r->pid) {
            r->pid = -1;
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        usleep(10000);
    }
    ADD_FAILURE() << "waited " << hangGuard << " s for thcsim to exit; " << runReport(*r);
    kill(r->pid, SIGKILL);
    waitpid(r->pid, nullptr, 0);
    r->pid = -1;
    return -1;
}

// The link that the run makes, open; -1 (and a failure that says why) if the
// run ended or the guard ran out first.
int openLink(const SimRun &r, const std::string &path)
{
    double end = now() + hangGuard;
    while (now() < end && !ended(r)) {
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0)
            return fd;
        usleep(10000);
    }
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0)
        return fd;
    ADD_FAILURE() << "waited for " << path << " to open (" << strerror(errno) << "); "
                  << runReport(r);
    return -1;
}

// Reads what is there, waiting at most `seconds` for something to come;
// false when the other side went away.
bool readSome(int fd, std::string *got, double seconds)
{
    struct pollfd pf = {fd, POLLIN, 0};
    poll(&pf, 1, static_cast<int>(seconds * 1000) + 1);
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0)
        got->append(buf, static_cast<size_t>(n));
    return !((n == 0 && (pf.revents & POLLHUP)) || (n < 0 && errno == EIO));
}

// Reads for the given time; *hungUp tells whether the other side went away.
std::string readFor(int fd, double seconds, bool *hungUp = nullptr)
{
    std::string got;
    double end = now() + seconds;
    bool open = true;
    for (double t = now(); t < end && open; t = now())
        open = readSome(fd, &got, end - t);
    if (hungUp)
        *hungUp = !open;
    return got;
}

// Reads the line into *got (fd -1: none to read) until done() holds; false,
// with a failure that says what was awaited and what came, if the line
// closed, the run ended or the guard ran out first.
bool readUntil(int fd, std::string *got, const SimRun &r, const std::string &awaited,
               const std::function<bool()> &done)
{
    std::string none;
    if (!got)
        got = &none;
    double end = now() + hangGuard;
    bool open = true, gone = false;
    while (!done()) {
        std::string why;
        if (!open)
            why = "the line closed";
        else if (gone)
            why = "thcsim ended";
        else if (now() >= end)
            why = "not within " + std::to_string(static_cast<int>(hangGuard)) + " s";
        if (!why.empty()) {
            ADD_FAILURE() << "waited for " << awaited << ": " << why << "; read " << shown(*got)
                          << "; " << runReport(r);
            return false;
        }
        // Once the run has ended, one more look: it may have written its
        // last words since.
        gone = ended(r);
        if (fd >= 0)
            open = readSome(fd, got, 0.01);
        else
            usleep(10000);
    }
    return true;
}

// Reads until the pty has nothing more. A read that finds a pty empty first
// waits for the bytes still on their way through it, so everything written
// to it before is read.
void drain(int fd, std::string *got)
{
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return;
        got->append(buf, static_cast<size_t>(n));
    }
}

void writeAll(int fd, const std::string &s)
{
    size_t off = 0;
    while (off < s.size()) {
        ssize_t n = write(fd, s.data() + off, s.size() - off);
        if (n > 0)
            off += static_cast<size_t>(n);
        else
            usleep(1000);
    }
}

std::vector<std::string> splitLines(const std::string &s)
{
    std::vector<std::string> lines;
    std::string cur;
    for (char c : s) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else
            cur.push_back(c);
    }
    return lines;
}

const char *const cfgLines =
    "CFG:START_IN,NORMAL\nCFG:START_OUT,NORMAL\nCFG:READY,INVERTED\nCFG:DOWN_IN,NORMAL\n"
    "CFG:UP_IN,NORMAL\nCFG:PROBE,NORMAL\nCFG:STEP_IN,NORMAL\nCFG:STEP_OUT,NORMAL\n"
    "CFG:DIR_IN,NORMAL\nCFG:DIR_OUT,NORMAL\nCFG:PROBEEN,NORMAL\nCFG:SAVE\n";

bool hasLine(const std::string &got, const std::string &line)
{
    for (const std::string &l : splitLines(got))
        if (l == line)
            return true;
    return false;
}

// The count of lines sent in the first "summary:" line that thcsim printed
// after `after`, or -1 while there is none.
long long sentAfter(const std::string &out, const std::string &after)
{
    size_t at = out.find(after);
    if (at != std::string::npos)
        at = out.find("\nsummary: ", at);
    size_t end = at == std::string::npos ? at : out.find('\n', at + 1);
    if (end == std::string::npos)
        return -1;
    std::string row = out.substr(at, end - at);
    size_t sent = row.find(" lines sent");
    size_t from = row.rfind(", ", sent);
    if (sent == std::string::npos || from == std::string::npos)
        return -1;
    return std::stoll(row.substr(from + 2, sent - from - 2));
}

std::vector<std::string> splitFields(const std::string &row)
{
    std::vector<std::string> f(1);
    for (char c : row) {
        if (c == ',')
            f.emplace_back();
        else
            f.back().push_back(c);
    }
    return f;
}

// A device on a pty that the test holds both ends of. The slave stays open
// here too: a master whose slave is not open yet reads as hung up.
struct DevicePty {
    int master = -1, slave = -1;
    char name[256] = {};
};

bool openDevicePty(DevicePty *d)
{
    if (openpty(&d->master, &d->slave, d->name, nullptr, nullptr) != 0)
        return false;
    fcntl(d->master, F_SETFL, O_NONBLOCK);
    return true;
}

} // namespace

TEST(ThcsimSession, LinkedPtyFollowsFramesAcrossReconnects)
{
    SimRun r = start({"--link", "@LINK", "--rate", "50", "--noise", "0", "--idle", "5", "--tau",
                      "0.05", "--strict"});
    std::string link = r.dir + "/com7";
    int fd = openLink(r, link);
    ASSERT_GE(fd, 0);
    struct termios t;
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u) << "the line must be raw before the first open";
    EXPECT_EQ(cfgetospeed(&t), B19200); // pinned on purpose: the device's line speed

    // Before any frame: the idle voltage.
    std::string idle;
    ASSERT_TRUE(readUntil(fd, &idle, r, "5 lines of idle voltage",
                          [&] { return splitLines(idle).size() >= 5; }));
    for (const std::string &l : splitLines(idle))
        EXPECT_EQ(l, "V:5.0");

    // Configure, then a frame: the voltage settles on its setpoint.
    writeAll(fd, cfgLines);
    writeAll(fd, "140,500,3500,111,142,942,1,1,1,1,0,1,0,1,0,0,0,0,0\n");
    std::string settled;
    ASSERT_TRUE(readUntil(fd, &settled, r, "the voltage to settle on the setpoint (\"V:140.0\")",
                          [&] { return hasLine(settled, "V:140.0"); }));

    writeAll(fd, "140,500,35x0,111,142,942,1,1,1,1,0,1,0,1,0,0,0,0,0\n");
    ASSERT_TRUE(readUntil(fd, &settled, r, "the rejection of the frame with \"35x0\"",
                          [&] { return contains(errOf(r), "bad frame: field 3"); }));
    close(fd);
    // The device must have seen this open end before the next one begins.
    ASSERT_TRUE(readUntil(-1, nullptr, r, "thcsim to see the line closed",
                          [&] { return contains(outOf(r), "port: closed by the other side"); }));

    // A new open is a new connection: a frame without the configuration
    // first is reported, and the pending telemetry of the old one is gone.
    fd = openLink(r, link);
    ASSERT_GE(fd, 0);
    writeAll(fd, "100,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n");
    std::string again;
    ASSERT_TRUE(readUntil(fd, &again, r, "the voltage to settle on the new setpoint (\"V:100.0\")",
                          [&] { return hasLine(again, "V:100.0"); }));
    close(fd);

    kill(r.pid, SIGTERM);
    EXPECT_EQ(waitExit(&r), 3) << "--strict with a rejected frame and a warning";
    struct stat st;
    EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link must be removed at exit";

    std::string out = outOf(r), err = errOf(r);
    EXPECT_TRUE(contains(out, "cfg 3/12: CFG:READY,INVERTED\n")) << out;
    EXPECT_TRUE(contains(out, "cfg 12/12: CFG:SAVE -> saved: ready INVERTED, probe NORMAL")) << out;
    EXPECT_TRUE(contains(out, "frame 1: setpoint 140 V, start delay 500 ms, IHS 3500 steps"))
        << out;
    EXPECT_TRUE(contains(out, "port: closed by the other side")) << out;
    EXPECT_TRUE(contains(out, "frame 2: setpoint 100 V")) << out;
    EXPECT_TRUE(contains(out, "exit: terminated, 12 cfg lines, 2 frames, 1 rejected, 1 warnings"))
        << out;
    EXPECT_TRUE(contains(err, "bad frame: field 3 (IHS steps) \"35x0\" is not a decimal integer"))
        << err;
    EXPECT_TRUE(contains(err, "warning: frame before a complete configuration sequence")) << err;
    std::filesystem::remove_all(r.dir);
}

TEST(ThcsimSession, DeviceModeSendsBrokenLinesGoesSilentAndNoticesHangup)
{
    // Every kind of broken line shows up between the good ones.
    DevicePty d;
    ASSERT_TRUE(openDevicePty(&d));
    SimRun r = start({d.name, "--rate", "100", "--malformed-every", "1", "--overlong-every", "3"});
    const std::string kinds[] = {
        "\nV:\n", "\n\r\n",    "\nV:abc\n",   "\nv:12.0\n", "\nV:-7.5\n",
        "\n\n",   "\nV:nan\n", "\nV:1e999\n", "\nV:0x1A\n", std::string("\n\x00\xff", 3),
        "\n\rV:"};
    const std::string overlong = "\nV:999.0 " + std::string(300 - 8, 'X') + "\n";
    std::string got;
    readUntil(d.master, &got, r, "every kind of broken line and an overlong one", [&] {
        for (const std::string &k : kinds)
            if (!contains(got, k))
                return false;
        return contains(got, overlong);
    });
    for (const std::string &k : kinds)
        EXPECT_TRUE(contains(got, k)) << "missing \"" << k << "\" in " << got.size() << " bytes";
    EXPECT_TRUE(contains(got, overlong));

    kill(r.pid, SIGTERM);
    EXPECT_EQ(waitExit(&r), 0);
    close(d.master);
    close(d.slave);

    // Silent after the time given, it still receives, and it notices the
    // line go away (while silent, by reading: no write comes first).
    DevicePty q;
    ASSERT_TRUE(openDevicePty(&q));
    SimRun s = start({q.name, "--rate", "100", "--malformed-every", "1", "--overlong-every", "3",
                      "--silent-after", "0.3"});
    std::string before;
    ASSERT_TRUE(readUntil(q.master, &before, s, "the silence (\"silent:\" on thcsim's stdout)",
                          [&] { return contains(outOf(s), "silent: telemetry stopped after"); }));
    // thcsim writes out what it has queued before it reads again, so once a
    // frame sent now is reported every byte it sent before is in the pty, and
    // drain() reads them all.
    writeAll(q.master, "140,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n");
    ASSERT_TRUE(readUntil(q.master, &before, s, "the frame sent after the silence (\"frame 1:\")",
                          [&] { return contains(outOf(s), "frame 1: setpoint 140 V"); }));
    drain(q.master, &before);
    // No telemetry after the silence: nothing may come in 0.3 s. A loaded
    // machine can only make this pass more easily, never fail it, as nothing
    // sent before the silence is left to come.
    EXPECT_EQ(readFor(q.master, 0.3), "") << "telemetry after --silent-after";

    close(q.master); // the line goes away under the device
    close(q.slave);
    EXPECT_EQ(waitExit(&s), 1) << "a device that hangs up is an I/O failure";
    EXPECT_TRUE(contains(errOf(s), "the device hung up")) << errOf(s);
    std::filesystem::remove_all(r.dir);
    std::filesystem::remove_all(s.dir);
}

TEST(ThcsimSession, HangupClosesTheLineAndRemovesTheLink)
{
    // The test must open the link before the hang-up: from the start of
    // thcsim that takes up to 0.09 s on a quiet machine, 0.13 s on a loaded
    // one; it gets 2 s.
    SimRun r = start({"--link", "@LINK", "--rate", "100", "--hangup-after", "2"});
    std::string link = r.dir + "/com7";
    int fd = openLink(r, link);
    ASSERT_GE(fd, 0);
    bool hungUp = false;
    std::string got = readFor(fd, hangGuard, &hungUp);
    EXPECT_TRUE(hungUp) << "waited " << hangGuard << " s for the line to close; read " << shown(got)
                        << "; " << runReport(r);
    EXPECT_FALSE(got.empty());
    close(fd);
    EXPECT_EQ(waitExit(&r), 0);
    struct stat st;
    EXPECT_NE(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(contains(outOf(r), "hangup: closing the line after")) << outOf(r);
    std::filesystem::remove_all(r.dir);
}

TEST(ThcsimSession, LinkSetupAndBadArguments)
{
    char tmpl[] = "/tmp/thcsim-test-XXXXXX";
    std::string dir = mkdtemp(tmpl);

    // A link left behind by a killed run is replaced. (--duration only ends
    // a run that the test fails to stop: it may be long.)
    std::string stale = dir + "/com8";
    ASSERT_EQ(symlink("/dev/pts/nonexistent", stale.c_str()), 0);
    SimRun s = start({"--link", stale, "--duration", "600"});
    int fd = openLink(s, stale);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        close(fd);
    kill(s.pid, SIGINT);
    EXPECT_EQ(waitExit(&s), 0);
    struct stat st;

    // A file that is not a link is left alone.
    std::string file = dir + "/plain";
    {
        std::ofstream(file) << "keep me";
    }
    SimRun f = start({"--link", file});
    EXPECT_EQ(waitExit(&f), 1);
    EXPECT_EQ(slurp(file), "keep me");
    EXPECT_TRUE(contains(errOf(f), "exists and is not a symlink")) << errOf(f);

    SimRun bad = start({"--rate", "fast"});
    EXPECT_EQ(waitExit(&bad), 2);
    EXPECT_TRUE(contains(errOf(bad), "--rate wants a number")) << errOf(bad);

    // A log that cannot be opened, or not written: no run, and no link left.
    std::vector<std::string> runDirs;
    for (const char *log : {"/nonexistent/dir/cut.csv", "/dev/full"}) {
        SimRun noLog = start({"--link", "@LINK", "--cut", "--cut-log", log});
        runDirs.push_back(noLog.dir);
        EXPECT_EQ(waitExit(&noLog), 1) << log;
        std::string err = errOf(noLog);
        EXPECT_TRUE(contains(err, std::string("cannot write the cut log ") + log + ": ")) << err;
        EXPECT_NE(lstat((noLog.dir + "/com7").c_str(), &st), 0) << "the link must be removed";
    }

    SimRun missing = start({"/nonexistent/tty"});
    EXPECT_EQ(waitExit(&missing), 1);
    EXPECT_TRUE(contains(errOf(missing), "cannot open /nonexistent/tty")) << errOf(missing);
    runDirs.insert(runDirs.end(), {dir, s.dir, f.dir, bad.dir, missing.dir});
    for (const std::string &d : runDirs)
        std::filesystem::remove_all(d);
}

TEST(ThcsimSession, CutPlaysTheScriptAndLogsEveryLineSent)
{
    SimRun r = start({"--link",    "@LINK",       "--cuts",  "2",          "--rate",  "50",
                      "--summary", "0.1",         "--noise", "1",          "--phase", "idle=0.2",
                      "--phase",   "pierce=0.1",  "--phase", "settle=0.1", "--phase", "cut=0.2",
                      "--phase",   "corner=0.1",  "--phase", "void=0.1",   "--phase", "off=0.1",
                      "--cut-log", "@DIR/cut.csv"});
    int fd = openLink(r, r.dir + "/com7");
    ASSERT_GE(fd, 0);
    // The device cuts around the setpoint of the frames it receives.
    writeAll(fd, cfgLines);
    writeAll(fd, "100,500,3500,111,142,942,1,1,1,1,0,1,0,1,0,0,0,0,0\n");
    // All of the script, 2 x 1.3 s: as many lines as the first summary after
    // the end of the cuts says were sent (by then they are all written).
    std::string all;
    long long sent = -1;
    ASSERT_TRUE(readUntil(fd, &all, r, "a summary after \"cut: 2 cuts played\" and its lines", [&] {
        sent = sentAfter(outOf(r), "cut: 2 cuts played");
        return sent >= 0 && splitLines(all).size() >= static_cast<size_t>(sent);
    }));
    std::vector<std::string> got = splitLines(all);
    // No telemetry after the last cut: nothing more may come in 0.3 s. A
    // loaded machine can only make this pass more easily, never fail it, as
    // every line sent has come.
    std::string after = all.substr(all.rfind('\n') + 1) + readFor(fd, 0.3);
    close(fd);
    kill(r.pid, SIGTERM);
    EXPECT_EQ(waitExit(&r), 0);
    EXPECT_EQ(after, "") << "telemetry after the last cut";
    std::string out = outOf(r);
    EXPECT_TRUE(contains(out, "cut: 2 cuts played, telemetry stopped")) << out;

    // One row per line sent, in order, with the line as it went out.
    std::vector<std::string> rows = splitLines(slurp(r.dir + "/cut.csv"));
    ASSERT_EQ(rows.size(), got.size() + 1);
    EXPECT_EQ(rows[0], "ms,time,phase,cut,volts,setpoint,line");
    ASSERT_EQ(got.size(), 130u); // 2 cuts of 65 lines at 50 lines/s
    std::string phases, lastTag;
    long long lastMs = -1;
    for (size_t i = 0; i < got.size(); i++) {
        std::vector<std::string> f = splitFields(rows[i + 1]);
        ASSERT_EQ(f.size(), 7u) << rows[i + 1];
        EXPECT_EQ(f[6], got[i]) << "row " << i + 1;
        EXPECT_EQ(f[4].empty(), got[i] == "V:OFF") << rows[i + 1];
        if (!f[4].empty()) {
            EXPECT_EQ("V:" + f[4], got[i]);
        }
        long long ms = std::stoll(f[0]);
        EXPECT_GE(ms, lastMs);
        lastMs = ms;
        EXPECT_EQ(f[1].size(), 23u) << f[1]; // 2026-12-17T11:42:03.125
        EXPECT_EQ(f[1][10], 'T');
        std::string tag = f[2] + " " + f[3];
        if (tag != lastTag)
            phases += (phases.empty() ? "" : ", ") + tag;
        lastTag = tag;
        if (f[2] == "cut" && f[5] == "100.0") {
            double v = std::stod(f[4]);
            EXPECT_GE(v, 99.0);
            EXPECT_LE(v, 103.0);
        }
    }
    EXPECT_EQ(phases, "idle 1, pierce 1, settle 1, cut 1, corner 1, cut 1, void 1, cut 1, off 1, "
                      "idle 2, pierce 2, settle 2, cut 2, corner 2, cut 2, void 2, cut 2, off 2");
    EXPECT_EQ(splitFields(rows.back())[5], "100.0") << "the setpoint of the frame";
    std::filesystem::remove_all(r.dir);
}
