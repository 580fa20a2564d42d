// Runs the built THCInstaller.exe under Wine in the test session's prefix, one
// scenario per test: prepares C:, D:, ... in the prefix, feeds standard input,
// and checks the exact bytes of standard output, an empty standard error, the
// exit status and what ended up on disk. Every scenario undoes its setup.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "kept_lines.h"
#include "search_order.h"

namespace fs = std::filesystem;

namespace {

// The dialogue, written out here independently of the installer's sources.
const std::string kBanner = "\xE2\x95\x94" +
                            [] {
                                std::string s;
                                for (int i = 0; i < 38; i++)
                                    s += "\xE2\x95\x90";
                                return s;
                            }() +
                            "\xE2\x95\x97\n"
                            "\xE2\x95\x91    THC Plugin V5 - Instalador        \xE2\x95\x91\n"
                            "\xE2\x95\x91    Kuv Plasma CNC                    \xE2\x95\x91\n"
                            "\xE2\x95\x9A" +
                            [] {
                                std::string s;
                                for (int i = 0; i < 38; i++)
                                    s += "\xE2\x95\x90";
                                return s;
                            }() +
                            "\xE2\x95\x9D\n"
                            "\n";
const std::string kNotFound = "[ERROR] No se encontr\xC3\xB3 Mach3 en el sistema.\n"
                              "        Busca la carpeta manualmente y copia los archivos.\n";
const std::string kPrompt = "\nPresiona Enter para salir...";
const std::string kRule = "==========================================\n";
const std::string kDone = "\n" + kRule +
                          "  Instalaci\xC3\xB3n completada!\n"
                          "  Abre Mach3 y carga la pantalla THC\n" +
                          kRule;
const std::string kIncomplete =
    "\n" + kRule +
    "  Instalaci\xC3\xB3n incompleta: revisa los errores de arriba\n"
    "  Cierra Mach3 y ejecuta de nuevo el instalador como administrador\n" +
    kRule;
const char kPluginName[] = THC_PLUGIN_NAME;
const char kScreenSetName[] = THC_SCREENSET_NAME;
const char kProfileName[] = THC_PROFILE_NAME;

const std::string kPluginStep = "[*] Instalando " THC_PLUGIN_NAME "... ";
const std::string kScreenStep = "[*] Instalando pantalla THC... ";
const std::string kProfileStep = "[*] Creando " THC_PROFILE_NAME "... ";
const std::string kProfileKept = "[*] " THC_PROFILE_NAME " existente - conservado\n";
// The folders the installer searches, from its own search order, with the
// values Wine's registry gives the program folder variables (pinned here).
std::vector<std::string> searchedFolders()
{
    const std::map<std::string, std::string> wineEnv = {
        {"ProgramFiles", "C:\\Program Files"}, {"ProgramFiles(x86)", "C:\\Program Files (x86)"}};
    return mach3Candidates([&](const char *name) {
        auto it = wineEnv.find(name);
        return it == wineEnv.end() ? std::string() : it->second;
    });
}
// Folders that are not searched: one below C:\ that is no candidate (pinned
// on purpose), and the last drive letter's folder on the letter after it,
// which moves along when the search gains a letter.
std::vector<std::string> notSearched()
{
    std::string beyond;
    for (const std::string &folder : searchedFolders())
        if (folder.size() > 2 && folder[1] == ':' && (beyond.empty() || folder[0] >= beyond[0]))
            beyond = folder;
    beyond[0] = static_cast<char>(beyond[0] + 1);
    return {"C:\\CNC\\Mach3", beyond};
}

std::string found(const std::string &folder) { return "[OK] Mach3 detectado en: " + folder + "\n"; }
// All that a run prints when it finds `folder` and every step succeeds.
std::string cleanRun(const std::string &folder)
{
    return kBanner + found(folder) + kPluginStep + "OK\n" + kScreenStep + "OK\n" + kProfileStep +
           "OK\n" + kDone + kPrompt;
}

std::string readAll(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Whether the file holds exactly these bytes; a failure says so briefly
// instead of printing a whole payload.
::testing::AssertionResult holds(const fs::path &p, const std::string &bytes)
{
    std::string got = readAll(p);
    if (got == bytes)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << p << " holds " << got.size() << " other bytes than the "
                                         << bytes.size() << " expected";
}

void writeAll(const fs::path &p, const std::string &bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

bool chattr(const char *flag, const fs::path &p)
{
    std::string cmd = std::string("chattr ") + flag + " '" + p.string() + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// The guard of every wait on the installer. One run of it takes 0.1 to 2.5 s,
// on a quiet machine as on one core shared with three busy processes: only a
// hang comes near this.
constexpr std::chrono::seconds kGuard(120);

// Waits for what the system does by itself a moment after an event (a killed
// process's files closed); false if it has not happened by the guard.
bool settles(const std::function<bool()> &done)
{
    auto deadline = std::chrono::steady_clock::now() + kGuard;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        usleep(10 * 1000);
    }
    return true;
}

// Holds every opening of a file in one folder until onOpen, run on a thread
// of its own with the file's name, has returned (fanotify's permission
// events); the Wine server, which makes the installer's files, waits in that
// open meanwhile. So a test can act at the very moment the installer creates
// a file there.
struct OpenWatch {
    int fd = -1;
    std::atomic<bool> stop{false};
    std::thread thread;
};

void watchLoop(OpenWatch &w, const std::function<void(const std::string &)> &onOpen)
{
    alignas(fanotify_event_metadata) char buf[4096];
    while (!w.stop) {
        pollfd p{w.fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        ssize_t n = read(w.fd, buf, sizeof buf);
        auto *m = reinterpret_cast<fanotify_event_metadata *>(buf);
        for (; n > 0 && FAN_EVENT_OK(m, n); m = FAN_EVENT_NEXT(m, n)) {
            if (m->fd < 0)
                continue;
            std::error_code ec;
            fs::path file = fs::read_symlink("/proc/self/fd/" + std::to_string(m->fd), ec);
            onOpen(file.filename().string());
            fanotify_response allow{m->fd, FAN_ALLOW};
            (void) !write(w.fd, &allow, sizeof allow);
            close(m->fd);
        }
    }
}

// False when the system refuses (the permission events need CAP_SYS_ADMIN).
bool startWatch(OpenWatch &w, const fs::path &folder,
                std::function<void(const std::string &)> onOpen)
{
    w.fd = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE);
    if (w.fd < 0)
        return false;
    if (fanotify_mark(w.fd, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                      folder.c_str()) != 0) {
        close(w.fd);
        w.fd = -1;
        return false;
    }
    w.thread = std::thread([&w, onOpen] { watchLoop(w, onOpen); });
    return true;
}

// Closing the group lets any opening still held go on.
void stopWatch(OpenWatch &w)
{
    w.stop = true;
    if (w.thread.joinable())
        w.thread.join();
    if (w.fd >= 0)
        close(w.fd);
    w.fd = -1;
}

// Files under a folder named like the installer's temporary files.
std::vector<std::string> leftovers(const fs::path &folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename().string().find(".THCInstaller") != std::string::npos)
            found.push_back(fs::relative(it->path(), folder).string());
    return found;
}

// Enter: a pipe that carries one line feed. EndOfFile: /dev/null.
// Console: a terminal (a pty from script(1)); the session is ended from
// outside once the prompt is up (the pipe scenario covers Enter).
enum class Input { Enter, EndOfFile, Console };

class InstallerUnderWine : public ::testing::Test {
  protected:
    fs::path wineDir, prefix, driveC, dist, exe;
    fs::path scratch;                // folders mapped as extra drives live here
    std::vector<std::string> drives; // dosdevices entries this test made
    std::vector<fs::path> immutable; // files made immutable, released afterwards

    void SetUp() override
    {
        const char *dir = std::getenv("THC_WINE_DIR");
        if (!dir || !*dir || !fs::exists(fs::path(dir) / "prefix"))
            GTEST_SKIP() << "THC_WINE_DIR is not set or holds no prefix: run through ./test.sh";
        wineDir = dir;
        prefix = wineDir / "prefix";
        driveC = prefix / "drive_c";
        dist = THC_DIST_DIR;
        exe = dist / "THCInstaller.exe";
        ASSERT_TRUE(fs::exists(exe)) << exe;
        scratch = wineDir / "installer-scratch";
        cleanUp();
        fs::create_directories(scratch);
    }

    void TearDown() override
    {
        if (!prefix.empty())
            cleanUp();
    }

    void cleanUp()
    {
        for (const fs::path &p : immutable)
            chattr("-i", p);
        immutable.clear();
        for (const std::string &d : drives)
            fs::remove(prefix / "dosdevices" / d);
        drives.clear();
        // Every folder on C: that a test may give a Mach3, searched or not; a
        // folder made only to hold one that is not searched goes when empty.
        for (const std::string &folder : searchedFolders())
            if (folder.rfind("C:\\", 0) == 0)
                fs::remove_all(hostPath(folder));
        for (const std::string &folder : notSearched()) {
            if (folder.rfind("C:\\", 0) != 0)
                continue;
            fs::remove_all(hostPath(folder));
            std::string parent = folder.substr(0, folder.rfind('\\'));
            std::error_code ec;
            if (parent.size() > 3)
                fs::remove(hostPath(parent), ec);
        }
        fs::remove_all(scratch);
    }

    // Where a folder of the prefix ("X:\...") lies on this machine.
    fs::path hostPath(const std::string &winPath) const
    {
        std::string rest = winPath.substr(3);
        std::replace(rest.begin(), rest.end(), '\\', '/');
        std::string drive(1, char(std::tolower(static_cast<unsigned char>(winPath[0]))));
        return prefix / "dosdevices" / (drive + ":") / rest;
    }

    // Maps a fresh scratch folder as drive letter (lower case) and returns it.
    fs::path mapDrive(char letter)
    {
        std::string name = std::string(1, letter) + ":";
        fs::path link = prefix / "dosdevices" / name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the prefix already has " << name;
        fs::path target = scratch / ("drive-" + std::string(1, letter));
        fs::create_directories(target);
        fs::create_symlink(target, link);
        drives.push_back(name);
        return target;
    }

    fs::path makeImmutable(const fs::path &p)
    {
        if (chattr("+i", p))
            immutable.push_back(p);
        else
            return fs::path();
        return p;
    }

    // A running installer with its three standard streams on pipes (the
    // parent's ends); standard input is /dev/null for Input::EndOfFile.
    struct Child {
        pid_t pid;
        int out, err, in;
    };

    // fileSizeLimit: when not 0, no file the installer writes may grow beyond
    // this many bytes (RLIMIT_FSIZE): a write past it fails as on a full
    // disk, or with killAtLimit the process is killed there (SIGXFSZ).
    Child startInstaller(Input input, rlim_t fileSizeLimit = 0, bool killAtLimit = false)
    {
        int outPipe[2], errPipe[2], inPipe[2];
        if (pipe(outPipe) || pipe(errPipe) || pipe(inPipe))
            ADD_FAILURE() << "pipe failed";
        pid_t pid = fork();
        if (pid == 0) {
            if (input == Input::EndOfFile) {
                int null = open("/dev/null", O_RDONLY);
                dup2(null, 0);
            } else {
                dup2(inPipe[0], 0);
            }
            dup2(outPipe[1], 1);
            dup2(errPipe[1], 2);
            for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1]})
                close(fd);
            if (fileSizeLimit) {
                signal(SIGXFSZ, killAtLimit ? SIG_DFL : SIG_IGN);
                rlimit lim{fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &lim);
            }
            setenv("WINEPREFIX", prefix.c_str(), 1);
            setenv("WINEDEBUG", "-all", 1);
            setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
            std::ifstream display(wineDir / "display");
            std::string d;
            if (display >> d)
                setenv("DISPLAY", (":" + d).c_str(), 1);
            if (input == Input::Console) {
                // A UTF-8 terminal, so Wine's console can show what it is given.
                setenv("LANG", "C.UTF-8", 1);
                setenv("LC_ALL", "C.UTF-8", 1);
                std::string cmd = "exec wine '" + exe.string() + "'";
                execlp("script", "script", "-qec", cmd.c_str(), "/dev/null", (char *) nullptr);
            } else {
                execlp("wine", "wine", exe.c_str(), (char *) nullptr);
            }
            _exit(127);
        }
        close(outPipe[1]);
        close(errPipe[1]);
        close(inPipe[0]);
        return Child{pid, outPipe[0], errPipe[0], inPipe[1]};
    }

    Outcome runInstaller(Input input, rlim_t fileSizeLimit = 0, bool killAtLimit = false)
    {
        Child c = startInstaller(input, fileSizeLimit, killAtLimit);
        if (input == Input::Enter)
            (void) !write(c.in, "\n", 1);
        if (input != Input::Console) {
            close(c.in);
            return collect(c.pid, c.out, c.err);
        }
        // Wine's terminal console passes typed keys on only after long delays,
        // or not at all, so the terminal is hung up once the prompt is up.
        const std::string prompt = "salir...";
        Outcome first = collect(c.pid, c.out, c.err, &prompt);
        kill(c.pid, SIGTERM);
        Outcome rest = collect(c.pid, c.out, c.err);
        close(c.in);
        rest.out = first.out + rest.out;
        rest.err = first.err + rest.err;
        return rest;
    }

    // Reads both streams until the process has ended and they are drained
    // (a helper process of Wine's may hold them open longer: once the process
    // has ended, all it wrote is in the pipes, so the first poll that finds
    // nothing more ends the reading); with stopAt, returns as soon as the
    // output holds that text. Gives up (and kills the process) at the guard.
    static Outcome collect(pid_t pid, int outFd, int errFd, const std::string *stopAt = nullptr)
    {
        Outcome r;
        auto deadline = std::chrono::steady_clock::now() + kGuard;
        bool outOpen = true, errOpen = true, ended = false;
        int st = 0;
        while (outOpen || errOpen) {
            if (stopAt && r.out.find(*stopAt) != std::string::npos)
                return r;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                ADD_FAILURE() << "waited " << kGuard.count() << " s for "
                              << (stopAt ? "the installer to print \"" + *stopAt + "\""
                                         : std::string("the installer to end"))
                              << (ended ? "; it has ended, a process holds its output open"
                                        : "; it is still running")
                              << "; its output so far:\n"
                              << r.out << "\nits errors so far:\n"
                              << r.err;
                break;
            }
            pollfd fds[2] = {{outOpen ? outFd : -1, POLLIN, 0}, {errOpen ? errFd : -1, POLLIN, 0}};
            int ready = poll(fds, 2, 200);
            if (ready < 0)
                break;
            if (ready == 0) {
                if (ended)
                    break; // ended and nothing more came: drained
                ended = waitpid(pid, &st, WNOHANG) == pid;
                continue;
            }
            char buf[4096];
            for (int i = 0; i < 2; i++) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    (i == 0 ? r.out : r.err).append(buf, size_t(n));
                } else {
                    (i == 0 ? outOpen : errOpen) = false;
                }
            }
        }
        close(outFd);
        close(errFd);
        if (!ended)
            waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }

    // Every file and folder under drive_c with its size, for "nothing written".
    std::set<std::string> snapshot() const
    {
        std::set<std::string> s;
        for (auto it = fs::recursive_directory_iterator(driveC);
             it != fs::recursive_directory_iterator(); ++it) {
            std::error_code ec;
            auto size = it->is_regular_file(ec) ? it->file_size(ec) : 0;
            s.insert(it->path().string() + " " + std::to_string(size));
        }
        return s;
    }

    // The payloads are in place whole, and no temporary file is left.
    void expectPayloadsIn(const fs::path &mach3, bool withProfile = true)
    {
        EXPECT_TRUE(holds(mach3 / "PlugIns" / kPluginName, readAll(dist / kPluginName)));
        EXPECT_TRUE(holds(mach3 / kScreenSetName, readAll(dist / kScreenSetName)));
        if (withProfile) {
            EXPECT_TRUE(holds(mach3 / kProfileName, readAll(dist / kProfileName)));
        }
        EXPECT_EQ(leftovers(mach3), std::vector<std::string>{});
    }

    // Runs the installer, which finds C:\Mach3, and checks its three step
    // lines, its closing line and its status.
    void expectSteps(const std::string &steps, int status)
    {
        Outcome r = runInstaller(Input::Enter);
        EXPECT_EQ(r.out, kBanner + found("C:\\Mach3") + steps +
                             (status == 0 ? kDone : kIncomplete) + kPrompt);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, status);
    }

    fs::path freshMach3(const fs::path &folder)
    {
        writeAll(folder / "Mach3.exe", "");
        return folder;
    }
};

TEST_F(InstallerUnderWine, NoMach3AnywhereCreatesNothing)
{
    // Folders that are not candidates do not count.
    std::vector<std::string> searched = searchedFolders();
    for (const std::string &folder : notSearched()) {
        ASSERT_EQ(std::count(searched.begin(), searched.end(), folder), 0) << folder;
        ASSERT_TRUE(folder[0] >= 'C' && folder[0] <= 'Z') << folder;
        if (folder[0] != 'C')
            mapDrive(static_cast<char>(std::tolower(static_cast<unsigned char>(folder[0]))));
        freshMach3(hostPath(folder));
    }
    for (const std::string &folder : searched)
        ASSERT_FALSE(fs::exists(hostPath(folder) / "Mach3.exe"))
            << "the prefix holds a Mach3 in " << folder;
    std::set<std::string> before = snapshot();

    Outcome r = runInstaller(Input::Enter);
    EXPECT_EQ(r.out, kBanner + kNotFound + kPrompt);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(snapshot(), before);
    for (const std::string &folder : notSearched())
        EXPECT_EQ(fs::directory_iterator(hostPath(folder))->path().filename(), "Mach3.exe");
}

TEST_F(InstallerUnderWine, FreshInstallAtEndOfInput)
{
    fs::path m = freshMach3(driveC / "Mach3");
    Outcome r = runInstaller(Input::EndOfFile);
    EXPECT_EQ(r.out, cleanRun("C:\\Mach3"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::is_directory(m / "PlugIns"));
    expectPayloadsIn(m);
}

TEST_F(InstallerUnderWine, SecondRunReplacesPayloadsAndKeepsProfile)
{
    fs::path m = freshMach3(driveC / "Mach3");
    std::string longerOld = readAll(dist / kPluginName) + std::string(5000, 'X');
    writeAll(m / "PlugIns" / kPluginName, longerOld);
    writeAll(m / kScreenSetName, "old screens");
    const std::string ownProfile = "<profile>operator's own</profile>\r\n";
    writeAll(m / kProfileName, ownProfile);

    Outcome r = runInstaller(Input::Enter);
    EXPECT_EQ(r.out, kBanner + found("C:\\Mach3") + kPluginStep + "OK\n" + kScreenStep + "OK\n" +
                         kProfileKept + kKeptNone + kDone + kPrompt);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    expectPayloadsIn(m, false);
    EXPECT_EQ(readAll(m / kProfileName), ownProfile);
}

// The section of a run between the banner and the closing lines: from the
// "Mach3 detectado" line to the last step's.
std::string stepsOf(const std::string &out)
{
    size_t end = out.find(kDone);
    if (out.rfind(kBanner, 0) != 0 || end == std::string::npos)
        return "";
    return out.substr(kBanner.size(), end - kBanner.size());
}

// The first indented block (four blanks) after the README's line `heading`,
// without its indentation.
std::string readmeBlockAfter(const std::string &heading)
{
    std::istringstream lines(readAll(THC_README));
    std::string line, block;
    bool inSection = false, inBlock = false;
    while (std::getline(lines, line)) {
        if (!inSection) {
            inSection = line == heading;
            continue;
        }
        bool indented = line.rfind("    ", 0) == 0;
        if (indented) {
            block += line.substr(4) + "\n";
            inBlock = true;
        } else if (inBlock) {
            break;
        }
    }
    return block;
}

// An older kit's profile is kept byte for byte, as it was, and the values it
// saves that the plug-in would warn about are named, each with what the THC
// would get; the run counts as done. The README shows this very run.
TEST_F(InstallerUnderWine, OlderKitsProfileIsKeptAndItsValuesNamed)
{
    fs::path m = freshMach3(driveC / "Mach3");
    const std::string older = readAll(THC_OLDER_PROFILE);
    ASSERT_FALSE(older.empty()) << THC_OLDER_PROFILE;
    writeAll(m / kProfileName, older);
    auto written = fs::last_write_time(m / kProfileName);

    Outcome r = runInstaller(Input::Enter);
    EXPECT_EQ(r.out, kBanner + found("C:\\Mach3") + kPluginStep + "OK\n" + kScreenStep + "OK\n" +
                         kProfileKept + kOlderKitValues + kDone + kPrompt);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    expectPayloadsIn(m, false);
    EXPECT_TRUE(holds(m / kProfileName, older));
    EXPECT_EQ(fs::last_write_time(m / kProfileName), written);

    EXPECT_EQ(readmeBlockAfter("## Upgrading from an older kit"), stepsOf(r.out))
        << "README.md's block in \"Upgrading from an older kit\" is not what the installer "
           "prints over an older kit's profile";
}

// A kept profile that names no value (none of them can be read, or all are
// within range) is one line under the kept line; the run counts as done and
// the profile stays as it was. (A folder of that name and a link to itself
// are cases of the tests of failed steps and of a refused profile check.)
TEST_F(InstallerUnderWine, KeptProfileThatNamesNoValueIsOneLine)
{
    struct Case {
        const char *name;
        std::function<void(const fs::path &)> make;
        std::string line;
    };
    const std::string big(4 * 1024 * 1024 + 1, '<');
    const Case cases[] = {
        {"empty", [](const fs::path &p) { writeAll(p, ""); }, kKeptNone},
        {"not text",
         [](const fs::path &p) { writeAll(p, std::string("\x00\xff<OEMDRO1>\x01\xfe\r\n", 16)); },
         kKeptNone},
        {"another program's XML",
         [](const fs::path &p) {
             writeAll(p, "<?xml version=\"1.0\"?>\r\n<settings><OEMDRO1>abc</OEMDRO1></settings>");
         },
         kKeptNone},
        {"larger than any profile", [&](const fs::path &p) { writeAll(p, big); },
         kKeptUnread + "tiene m\xC3\xA1s de 4 MB\n"},
        {"the shipped profile",
         [this](const fs::path &p) { writeAll(p, readAll(dist / kProfileName)); }, kKeptInRange},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cleanUp();
        fs::create_directories(scratch);
        fs::path m = freshMach3(driveC / "Mach3");
        const fs::path profile = m / kProfileName;
        c.make(profile);
        const std::string bytes = readAll(profile);
        const auto written = fs::last_write_time(profile);

        Outcome r = runInstaller(Input::Enter);
        EXPECT_EQ(stepsOf(r.out), found("C:\\Mach3") + kPluginStep + "OK\n" + kScreenStep + "OK\n" +
                                      kProfileKept + c.line)
            << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        expectPayloadsIn(m, false);
        EXPECT_TRUE(holds(profile, bytes));
        EXPECT_EQ(fs::last_write_time(profile), written);
    }
}

TEST_F(InstallerUnderWine, FolderSearchOrder)
{
    // Each case: the folders that get a Mach3.exe, the one chosen first. The
    // order is pinned here on purpose, as the operator meets it; the program
    // folders are where Wine's registry puts them.
    const std::vector<std::string> cases[] = {
        {"C:\\Mach3", "C:\\Program Files\\Mach3", "C:\\Program Files (x86)\\Mach3"},
        {"C:\\Program Files\\Mach3", "C:\\Program Files (x86)\\Mach3"},
        {"C:\\Program Files (x86)\\Mach3"},
        {"C:\\Program Files (x86)\\Mach3", "D:\\Mach3"},
    };
    for (const std::vector<std::string> &folders : cases) {
        SCOPED_TRACE(folders.front());
        cleanUp();
        fs::create_directories(scratch);
        for (const std::string &f : folders) {
            if (f[0] == 'D')
                mapDrive('d');
            freshMach3(hostPath(f));
        }
        Outcome r = runInstaller(Input::Enter);
        EXPECT_EQ(r.out, cleanRun(folders.front()));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        // Only the chosen folder is written to.
        expectPayloadsIn(hostPath(folders.front()));
        for (size_t i = 1; i < folders.size(); i++)
            EXPECT_FALSE(fs::exists(hostPath(folders[i]) / "PlugIns")) << folders[i];
    }
}

TEST_F(InstallerUnderWine, FolderNamedMach3ExeOnDriveD)
{
    fs::path m = mapDrive('d') / "Mach3";
    fs::create_directories(m / "Mach3.exe");
    Outcome r = runInstaller(Input::Enter);
    EXPECT_EQ(r.out, cleanRun("D:\\Mach3"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    expectPayloadsIn(m);
}

TEST_F(InstallerUnderWine, FailedStepsAreReportedAndRunGoesOn)
{
    struct Case {
        const char *name;
        std::function<void(const fs::path &)> setup;
        std::string steps; // the three step lines
        int status;
        std::function<void(const fs::path &)> check;
    };
    const Case cases[] = {
        {"a file named PlugIns", [](const fs::path &m) { writeAll(m / "PlugIns", "file"); },
         kPluginStep + "ERROR: mkdir: mkdir C:\\Mach3\\PlugIns: File already exists.\n" +
             kScreenStep + "OK\n" + kProfileStep + "OK\n",
         2,
         [&](const fs::path &m) {
             EXPECT_EQ(readAll(m / "PlugIns"), "file");
             EXPECT_EQ(readAll(m / kProfileName), readAll(dist / kProfileName));
         }},
        {THC_PROFILE_NAME " is a folder",
         [](const fs::path &m) { fs::create_directories(m / kProfileName); },
         kPluginStep + "OK\n" + kScreenStep + "OK\n" + kProfileKept + kKeptUnread +
             "Access denied.\n",
         0,
         [](const fs::path &m) {
             EXPECT_TRUE(fs::is_directory(m / kProfileName));
             EXPECT_TRUE(fs::is_empty(m / kProfileName));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cleanUp();
        fs::create_directories(scratch);
        fs::path m = freshMach3(driveC / "Mach3");
        c.setup(m);
        expectSteps(c.steps, c.status);
        c.check(m);
    }
}

// Read-only destinations: made immutable (chattr +i), which Wine reports as
// access denied, as Windows does for the read-only attribute.
TEST_F(InstallerUnderWine, ReadOnlyDestinationsAreReportedAndKept)
{
    {
        fs::path probe = scratch / "immutable-probe";
        writeAll(probe, "");
        if (makeImmutable(probe).empty())
            GTEST_SKIP() << "chattr +i does not work here (needs root and a file system with "
                            "the immutable flag)";
        chattr("-i", probe);
        immutable.clear();
    }
    struct Case {
        const char *name;
        std::function<bool(const fs::path &)> setup;
        std::string steps;
        int status;
        std::function<void(const fs::path &)> check;
    };
    const Case cases[] = {
        {"read-only plug-in file",
         [this](const fs::path &m) {
             writeAll(m / "PlugIns" / kPluginName, "old plug-in");
             return !makeImmutable(m / "PlugIns" / kPluginName).empty();
         },
         kPluginStep +
             "ERROR: write: open C:\\Mach3\\PlugIns\\" THC_PLUGIN_NAME ": Access denied.\n" +
             kScreenStep + "OK\n" + kProfileStep + "OK\n",
         2,
         [&](const fs::path &m) {
             EXPECT_EQ(readAll(m / "PlugIns" / kPluginName), "old plug-in");
             EXPECT_EQ(readAll(m / kScreenSetName), readAll(dist / kScreenSetName));
         }},
        {"read-only screen set, every step failing or kept",
         [this](const fs::path &m) {
             writeAll(m / "PlugIns", "file");
             writeAll(m / kScreenSetName, "old screens");
             fs::create_directories(m / kProfileName);
             return !makeImmutable(m / kScreenSetName).empty();
         },
         kPluginStep + "ERROR: mkdir: mkdir C:\\Mach3\\PlugIns: File already exists.\n" +
             kScreenStep + "ERROR: write: open C:\\Mach3\\" + kScreenSetName +
             ": Access denied.\n" + kProfileKept + kKeptUnread + "Access denied.\n",
         2, [](const fs::path &m) { EXPECT_EQ(readAll(m / kScreenSetName), "old screens"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cleanUp();
        fs::create_directories(scratch);
        fs::path m = freshMach3(driveC / "Mach3");
        ASSERT_TRUE(c.setup(m)) << "chattr +i worked on the probe but not here";
        expectSteps(c.steps, c.status);
        c.check(m);
    }
}

// The check of Plasma.xml fails with an error other than "does not exist" (a
// link to itself: too many levels of links): treated as present, nothing
// written, and the run counts as done.
TEST_F(InstallerUnderWine, RefusedProfileCheckKeepsTheProfile)
{
    fs::path m = freshMach3(driveC / "Mach3");
    fs::create_symlink(kProfileName, m / kProfileName);
    Outcome r = runInstaller(Input::Enter);
    EXPECT_EQ(r.out, kBanner + found("C:\\Mach3") + kPluginStep + "OK\n" + kScreenStep + "OK\n" +
                         kProfileKept + kKeptUnread + "The filename cannot be resolved.\n" + kDone +
                         kPrompt);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    expectPayloadsIn(m, false);
    EXPECT_TRUE(fs::is_symlink(m / kProfileName));
    EXPECT_EQ(fs::read_symlink(m / kProfileName), kProfileName);
}

// A write fails half-way (the disk fills up; here a file size limit stops
// every file short of the smallest payload), or the installer is killed there:
// on a first install nothing is left to be kept as the operator's profile, on
// an update the old files stay byte for byte, and no temporary file is left.
// The next run installs everything whole.
TEST_F(InstallerUnderWine, InterruptedWritesLeaveTheOldFilesWhole)
{
    const rlim_t limit = (fs::file_size(dist / kScreenSetName) - 1) / 4096 * 4096;
    ASSERT_GT(limit, 0u);
    for (const fs::path &payload : {dist / kPluginName, dist / kProfileName})
        ASSERT_GT(fs::file_size(payload), limit) << payload;
    struct Case {
        const char *name;
        bool update, killed;
    };
    const Case cases[] = {
        {"first install, disk full", false, false},
        {"first install, killed", false, true},
        {"update, disk full", true, false},
        {"update, killed", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cleanUp();
        fs::create_directories(scratch);
        fs::path m = freshMach3(driveC / "Mach3");
        fs::create_directories(m / "PlugIns");
        if (c.update) {
            writeAll(m / "PlugIns" / kPluginName, "old plug-in");
            writeAll(m / kScreenSetName, "old screens");
        }
        std::set<std::string> before = snapshot();

        Outcome r = runInstaller(Input::Enter, limit, c.killed);
        if (c.killed) {
            EXPECT_EQ(r.status, -1) << "the installer was not killed:\n" << r.out;
            // The system closes a killed process's files a moment after it
            // ended; the check below shows what is left if they never go.
            settles([&] { return snapshot() == before; });
        } else {
            const std::string pluginFail =
                kPluginStep + "ERROR: write: write C:\\Mach3\\PlugIns\\" THC_PLUGIN_NAME ": ";
            ASSERT_EQ(r.out.rfind(kBanner + found("C:\\Mach3") + pluginFail, 0), 0u) << r.out;
            size_t at = r.out.find(pluginFail) + pluginFail.size();
            std::string reason = r.out.substr(at, r.out.find('\n', at) - at);
            EXPECT_FALSE(reason.empty());
            EXPECT_EQ(r.out, kBanner + found("C:\\Mach3") + pluginFail + reason + "\n" +
                                 kScreenStep + "ERROR: write: write C:\\Mach3\\" + kScreenSetName +
                                 ": " + reason + "\n" + kProfileStep +
                                 "ERROR: write: write C:\\Mach3\\" THC_PROFILE_NAME ": " + reason +
                                 "\n" + kIncomplete + kPrompt);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 2);
        }
        EXPECT_EQ(snapshot(), before);
        if (c.update) {
            EXPECT_TRUE(holds(m / "PlugIns" / kPluginName, "old plug-in"));
            EXPECT_TRUE(holds(m / kScreenSetName, "old screens"));
        }

        r = runInstaller(Input::Enter);
        EXPECT_EQ(r.out, cleanRun("C:\\Mach3"));
        EXPECT_EQ(r.status, 0);
        expectPayloadsIn(m);
    }
}

// A file that has a second name, a hard link elsewhere or a link that leads
// to it, is replaced by a new file under the destination's name: the file
// behind the other name keeps its bytes.
TEST_F(InstallerUnderWine, SecondNamesOfAnOldFileKeepTheirBytes)
{
    fs::path m = freshMach3(driveC / "Mach3");
    fs::path victim = scratch / "elsewhere" / "victim.dll";
    writeAll(victim, "someone else's file");
    fs::create_directories(m / "PlugIns");
    fs::create_hard_link(victim, m / "PlugIns" / kPluginName);
    fs::path backup = m / "Backup" / "old.set";
    writeAll(backup, "old screens");
    fs::create_symlink(backup, m / kScreenSetName);

    Outcome r = runInstaller(Input::Enter);
    EXPECT_EQ(r.out, cleanRun("C:\\Mach3"));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(holds(victim, "someone else's file"));
    EXPECT_TRUE(holds(backup, "old screens"));
    EXPECT_EQ(fs::hard_link_count(m / "PlugIns" / kPluginName), 1u);
    EXPECT_FALSE(fs::is_symlink(m / kScreenSetName));
    expectPayloadsIn(m);
}

// The installer is killed at the moment it creates a file for the profile:
// no profile is left to be kept as the operator's own, and the next run
// creates it whole. (Killed at that very instant, before it could mark the
// new file for deletion, it leaves that empty file under its temporary name.)
TEST_F(InstallerUnderWine, ProfileOfARunKilledAsItCreatesItIsNotKept)
{
    fs::path m = freshMach3(driveC / "Mach3");
    std::atomic<pid_t> installer{0};
    std::atomic<bool> killed{false};
    OpenWatch watch;
    if (!startWatch(watch, m, [&](const std::string &name) {
            if (name.rfind(kProfileName, 0) != 0 || killed)
                return;
            while (!installer)
                usleep(1000);
            kill(installer, SIGKILL);
            killed = true;
        }))
        GTEST_SKIP() << "fanotify refused (" << std::strerror(errno)
                     << "): its permission events need the CAP_SYS_ADMIN capability";
    Child c = startInstaller(Input::Enter);
    installer = c.pid;
    close(c.in);
    Outcome r = collect(c.pid, c.out, c.err);
    stopWatch(watch);
    ASSERT_TRUE(killed) << r.out;
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(settles([&] { return !fs::exists(fs::symlink_status(m / kProfileName)); }))
        << "waited " << kGuard.count() << " s for no " << kProfileName
        << " to be left after the kill";
    std::vector<std::string> left = leftovers(m);
    for (const std::string &name : left)
        EXPECT_EQ(readAll(m / name), "") << name;
    EXPECT_LE(left.size(), 1u);

    r = runInstaller(Input::Enter);
    EXPECT_EQ(r.out, cleanRun("C:\\Mach3"));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(holds(m / kProfileName, readAll(dist / kProfileName)));
    EXPECT_EQ(leftovers(m), left);
}

// The profile is created only if none exists at that very moment: one that
// appears after the installer found none, at the moment it creates its file,
// is kept, and the step reports that the name is taken.
TEST_F(InstallerUnderWine, ProfileAppearingWhileTheInstallerRunsIsKept)
{
    fs::path m = freshMach3(driveC / "Mach3");
    const std::string own = "<profile>operator's own</profile>\r\n";
    writeAll(scratch / "own.xml", own);
    std::atomic<bool> appeared{false};
    OpenWatch watch;
    if (!startWatch(watch, m, [&](const std::string &name) {
            if (name.rfind(kProfileName, 0) != 0 || appeared)
                return;
            // A rename, so that no file in the watched folder is opened here.
            fs::rename(scratch / "own.xml", m / kProfileName);
            appeared = true;
        }))
        GTEST_SKIP() << "fanotify refused (" << std::strerror(errno)
                     << "): its permission events need the CAP_SYS_ADMIN capability";
    Outcome r = runInstaller(Input::Enter);
    stopWatch(watch);
    ASSERT_TRUE(appeared);
    EXPECT_EQ(r.out, kBanner + found("C:\\Mach3") + kPluginStep + "OK\n" + kScreenStep + "OK\n" +
                         kProfileStep +
                         "ERROR: write: create C:\\Mach3\\" THC_PROFILE_NAME
                         ": File already exists.\n" +
                         kIncomplete + kPrompt);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(holds(m / kProfileName, own));
    expectPayloadsIn(m, false);
}

// Links planted in the Mach3 folder that lead out of it: PlugIns is a link to
// a folder elsewhere and Plasma.xml a link to a file not there yet. Nothing
// is written where they lead; the screen set, inside, is still installed.
// Wine gives the name of a link that leads nowhere to the new profile (on
// Windows the name counts as taken and the step fails); either way nothing
// is made where it leads.
TEST_F(InstallerUnderWine, LinksOutOfTheMach3FolderGetNothing)
{
    fs::path m = freshMach3(driveC / "Mach3");
    fs::path elsewhere = scratch / "elsewhere";
    writeAll(elsewhere / kPluginName, "someone else's file");
    fs::create_directory_symlink(elsewhere, m / "PlugIns");
    fs::create_symlink(elsewhere / kProfileName, m / kProfileName);
    auto before = fs::last_write_time(elsewhere / kPluginName);

    Outcome r = runInstaller(Input::Enter);
    const std::string pluginFail = kPluginStep +
                                   "ERROR: write: open C:\\Mach3\\PlugIns\\" THC_PLUGIN_NAME
                                   ": a link leads out of the Mach3 folder, to ";
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line))
        got.push_back(line);
    ASSERT_GE(got.size(), 9u) << r.out;
    EXPECT_EQ(got[6].rfind(pluginFail, 0), 0u) << got[6];
    EXPECT_NE(got[6].find("elsewhere\\" THC_PLUGIN_NAME), std::string::npos) << got[6];
    EXPECT_EQ(got[7], kScreenStep + "OK");
    EXPECT_EQ(got[8], kProfileStep + "OK");
    EXPECT_NE(r.out.find(kIncomplete + kPrompt), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 2);

    EXPECT_TRUE(holds(elsewhere / kPluginName, "someone else's file"));
    EXPECT_EQ(fs::last_write_time(elsewhere / kPluginName), before);
    std::vector<fs::path> left;
    for (const auto &e : fs::directory_iterator(elsewhere))
        left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{kPluginName});
    EXPECT_TRUE(fs::is_symlink(m / "PlugIns"));
    EXPECT_TRUE(holds(m / kScreenSetName, readAll(dist / kScreenSetName)));
    EXPECT_TRUE(holds(m / kProfileName, readAll(dist / kProfileName)));
    EXPECT_EQ(leftovers(m), std::vector<std::string>{});
}

// A Mach3 folder that is itself a link (here C:\Mach3 to a folder on D:) is
// the Mach3 folder: everything is installed where it leads.
TEST_F(InstallerUnderWine, LinkedMach3FolderStillInstallsThere)
{
    fs::path real = freshMach3(mapDrive('d') / "Mach3");
    fs::create_directory_symlink(real, driveC / "Mach3");
    Outcome r = runInstaller(Input::Enter);
    EXPECT_EQ(r.out, cleanRun("C:\\Mach3"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    expectPayloadsIn(real);
}

// On a console the text goes out as characters, not bytes: the terminal
// shows the box and the accents whatever the console's code page.
TEST_F(InstallerUnderWine, ShowsTextOnAConsole)
{
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script(1) is not installed";
    freshMach3(driveC / "Mach3");
    Outcome r = runInstaller(Input::Console);
    // Drop the terminal's control sequences and carriage returns.
    std::string text;
    for (size_t i = 0; i < r.out.size(); i++) {
        if (r.out[i] == '\x1b' && i + 1 < r.out.size() && r.out[i + 1] == '[') {
            i += 2;
            while (i < r.out.size() && !std::isalpha(static_cast<unsigned char>(r.out[i])))
                i++;
            continue;
        }
        if (r.out[i] != '\r')
            text += r.out[i];
    }
    for (const std::string &part : {kBanner, std::string("  Instalaci\xC3\xB3n completada!\n"),
                                    std::string("[OK] Mach3 detectado en: C:\\Mach3\n"),
                                    std::string("Presiona Enter para salir...")})
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\nin: " << text;
}

TEST_F(InstallerUnderWine, WaitsForEnterFromAPipe)
{
    freshMach3(driveC / "Mach3");
    Child c = startInstaller(Input::Enter);
    // Read up to the prompt: the installer is then inside pressEnter.
    Outcome first = collect(c.pid, c.out, c.err, &kPrompt);
    ASSERT_EQ(first.out.substr(first.out.size() - kPrompt.size()), kPrompt);
    // It must not end by itself: it may not in 0.3 s. Only a wrong ending
    // fails this, and a slow machine can only delay one, never make one.
    usleep(300 * 1000);
    int st;
    EXPECT_EQ(waitpid(c.pid, &st, WNOHANG), 0) << "the installer ended without waiting for Enter";
    // Typed text before Enter is discarded; the line ends the wait.
    ASSERT_EQ(write(c.in, "si\r\n", 4), 4);
    Outcome rest = collect(c.pid, c.out, c.err);
    close(c.in);
    EXPECT_EQ(rest.out, "");
    EXPECT_EQ(first.err + rest.err, "");
    EXPECT_EQ(rest.status, 0);
}

} // namespace
