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

// Exit status of the run, or -1 if it did not end within the time.
int waitExit(SimRun *r, double seconds)
{
    double end = now() + seconds;
    while (now() < end) {
        int st;
        if (waitpid(r->pid, &st, WNOHANG) == r->pid) {
            r->pid = -1;
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        usleep(10000);
    }
    kill(r->pid, SIGKILL);
    waitpid(r->pid, nullptr, 0);
    r->pid = -1;
    return -1;
}

int openLink(const std::string &path, double seconds)
{
    double end = now() + seconds;
    while (now() < end) {
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0)
            return fd;
        usleep(10000);
    }
    return -1;
}

// Reads for the given time; *hungUp tells whether the other side went away.
std::string readFor(int fd, double seconds, bool *hungUp = nullptr)
{
    std::string got;
    double end = now() + seconds;
    if (hungUp)
        *hungUp = false;
    for (double t = now(); t < end; t = now()) {
        struct pollfd pf = {fd, POLLIN, 0};
        poll(&pf, 1, static_cast<int>((end - t) * 1000) + 1);
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<size_t>(n));
        else if ((n == 0 && (pf.revents & POLLHUP)) || (n < 0 && errno == EIO)) {
            if (hungUp)
                *hungUp = true;
            break;
        }
    }
    return got;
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

bool contains(const std::string &hay, const std::string &needle)
{
    return hay.find(needle) != std::string::npos;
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

} // namespace

TEST(ThcsimSession, LinkedPtyFollowsFramesAcrossReconnects)
{
    SimRun r = start({"--link", "@LINK", "--rate", "50", "--noise", "0", "--idle", "5", "--tau",
                      "0.05", "--strict"});
    std::string link = r.dir + "/com7";
    int fd = openLink(link, 5.0);
    ASSERT_GE(fd, 0) << "no link at " << link;
    struct termios t;
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u) << "the line must be raw before the first open";
    EXPECT_EQ(cfgetospeed(&t), B19200); // pinned on purpose: the device's line speed

    // Before any frame: the idle voltage.
    std::vector<std::string> idle = splitLines(readFor(fd, 0.4));
    ASSERT_GE(idle.size(), 5u);
    for (const std::string &l : idle)
        EXPECT_EQ(l, "V:5.0");

    // Configure, then a frame: the voltage settles on its setpoint.
    writeAll(fd, cfgLines);
    writeAll(fd, "140,500,3500,111,142,942,1,1,1,1,0,1,0,1,0,0,0,0,0\n");
    std::vector<std::string> settled = splitLines(readFor(fd, 0.8));
    ASSERT_FALSE(settled.empty());
    EXPECT_EQ(settled.back(), "V:140.0");

    writeAll(fd, "140,500,35x0,111,142,942,1,1,1,1,0,1,0,1,0,0,0,0,0\n");
    readFor(fd, 0.2);
    close(fd);
    usleep(300000);

    // A new open is a new connection: a frame without the configuration
    // first is reported, and the pending telemetry of the old one is gone.
    fd = openLink(link, 2.0);
    ASSERT_GE(fd, 0);
    writeAll(fd, "100,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n");
    std::vector<std::string> again = splitLines(readFor(fd, 0.8));
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.back(), "V:100.0");
    close(fd);

    kill(r.pid, SIGTERM);
    EXPECT_EQ(waitExit(&r, 5.0), 3) << "--strict with a rejected frame and a warning";
    struct stat st;
    EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link must be removed at exit";

    std::string out = slurp(r.dir + "/out"), err = slurp(r.dir + "/err");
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
    int master, slave;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // The slave stays open here too: a master whose slave is not open yet
    // reads as hung up.
    fcntl(master, F_SETFL, O_NONBLOCK);
    SimRun r = start({name, "--rate", "100", "--malformed-every", "1", "--overlong-every", "3",
                      "--silent-after", "0.6"});
    std::string got = readFor(master, 0.5);
    writeAll(master, "140,500,3500,111,142,942,1,1,1,1,0,1,0,0,0,0,0,0,0\n");
    std::string late = readFor(master, 0.6);
    std::string quiet = readFor(master, 0.3);

    // Every kind of broken line showed up between the good ones.
    std::string all = got + late;
    const std::string kinds[] = {
        "\nV:\n", "\n\r\n",    "\nV:abc\n",   "\nv:12.0\n", "\nV:-7.5\n",
        "\n\n",   "\nV:nan\n", "\nV:1e999\n", "\nV:0x1A\n", std::string("\n\x00\xff", 3),
        "\n\rV:"};
    for (const std::string &k : kinds)
        EXPECT_TRUE(contains(all, k)) << "missing \"" << k << "\" in " << all.size() << " bytes";
    std::string overlong = "\nV:999.0 " + std::string(300 - 8, 'X') + "\n";
    EXPECT_TRUE(contains(got, overlong));
    EXPECT_EQ(quiet, "") << "telemetry after --silent-after";

    close(master); // the line goes away under the device
    close(slave);
    EXPECT_EQ(waitExit(&r, 5.0), 1) << "a device that hangs up is an I/O failure";
    std::string out = slurp(r.dir + "/out"), err = slurp(r.dir + "/err");
    EXPECT_TRUE(contains(out, "silent: telemetry stopped after")) << out;
    EXPECT_TRUE(contains(out, "frame 1: setpoint 140 V")) << out;
    EXPECT_TRUE(contains(err, "the device hung up")) << err;
    std::filesystem::remove_all(r.dir);
}

TEST(ThcsimSession, HangupClosesTheLineAndRemovesTheLink)
{
    SimRun r = start({"--link", "@LINK", "--rate", "100", "--hangup-after", "0.8"});
    std::string link = r.dir + "/com7";
    int fd = openLink(link, 5.0);
    ASSERT_GE(fd, 0);
    bool hungUp = false;
    std::string got = readFor(fd, 5.0, &hungUp);
    EXPECT_TRUE(hungUp) << "the reader must see the line close";
    EXPECT_FALSE(got.empty());
    close(fd);
    EXPECT_EQ(waitExit(&r, 5.0), 0);
    struct stat st;
    EXPECT_NE(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(contains(slurp(r.dir + "/out"), "hangup: closing the line after"))
        << slurp(r.dir + "/out");
    std::filesystem::remove_all(r.dir);
}

TEST(ThcsimSession, LinkSetupAndBadArguments)
{
    char tmpl[] = "/tmp/thcsim-test-XXXXXX";
    std::string dir = mkdtemp(tmpl);

    // A link left behind by a killed run is replaced.
    std::string stale = dir + "/com8";
    ASSERT_EQ(symlink("/dev/pts/nonexistent", stale.c_str()), 0);
    SimRun s = start({"--link", stale, "--duration", "3"});
    int fd = openLink(stale, 5.0);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        close(fd);
    kill(s.pid, SIGINT);
    EXPECT_EQ(waitExit(&s, 5.0), 0);
    struct stat st;

    // A file that is not a link is left alone.
    std::string file = dir + "/plain";
    {
        std::ofstream(file) << "keep me";
    }
    SimRun f = start({"--link", file});
    EXPECT_EQ(waitExit(&f, 5.0), 1);
    EXPECT_EQ(slurp(file), "keep me");
    EXPECT_TRUE(contains(slurp(f.dir + "/err"), "exists and is not a symlink"))
        << slurp(f.dir + "/err");

    SimRun bad = start({"--rate", "fast"});
    EXPECT_EQ(waitExit(&bad, 5.0), 2);
    EXPECT_TRUE(contains(slurp(bad.dir + "/err"), "--rate wants a number"))
        << slurp(bad.dir + "/err");

    // A log that cannot be opened, or not written: no run, and no link left.
    std::vector<std::string> runDirs;
    for (const char *log : {"/nonexistent/dir/cut.csv", "/dev/full"}) {
        SimRun noLog = start({"--link", "@LINK", "--cut", "--cut-log", log});
        runDirs.push_back(noLog.dir);
        EXPECT_EQ(waitExit(&noLog, 5.0), 1) << log;
        std::string err = slurp(noLog.dir + "/err");
        EXPECT_TRUE(contains(err, std::string("cannot write the cut log ") + log + ": ")) << err;
        EXPECT_NE(lstat((noLog.dir + "/com7").c_str(), &st), 0) << "the link must be removed";
    }

    SimRun missing = start({"/nonexistent/tty"});
    EXPECT_EQ(waitExit(&missing, 5.0), 1);
    EXPECT_TRUE(contains(slurp(missing.dir + "/err"), "cannot open /nonexistent/tty"))
        << slurp(missing.dir + "/err");
    runDirs.insert(runDirs.end(), {dir, s.dir, f.dir, bad.dir, missing.dir});
    for (const std::string &d : runDirs)
        std::filesystem::remove_all(d);
}

TEST(ThcsimSession, CutPlaysTheScriptAndLogsEveryLineSent)
{
    SimRun r = start({"--link",  "@LINK",      "--cuts",  "2",        "--rate",    "50",
                      "--noise", "1",          "--phase", "idle=0.2", "--phase",   "pierce=0.1",
                      "--phase", "settle=0.1", "--phase", "cut=0.2",  "--phase",   "corner=0.1",
                      "--phase", "void=0.1",   "--phase", "off=0.1",  "--cut-log", "@DIR/cut.csv"});
    int fd = openLink(r.dir + "/com7", 5.0);
    ASSERT_GE(fd, 0);
    // The device cuts around the setpoint of the frames it receives.
    writeAll(fd, cfgLines);
    writeAll(fd, "100,500,3500,111,142,942,1,1,1,1,0,1,0,1,0,0,0,0,0\n");
    std::vector<std::string> got = splitLines(readFor(fd, 4.0)); // 2 x 1.3 s of script
    std::string after = readFor(fd, 0.3);
    close(fd);
    kill(r.pid, SIGTERM);
    EXPECT_EQ(waitExit(&r, 5.0), 0);
    EXPECT_EQ(after, "") << "telemetry after the last cut";
    std::string out = slurp(r.dir + "/out");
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
