// writeFileInside over a fake file layer: what Wine cannot show (a failing
// flush or close, a link that is swapped between the checks, a process killed
// between any two calls, a file that appears at any moment) and the choices
// the logic makes: which file it opens, when it writes, when a file takes the
// destination's name, what it deletes, and that a link leading out of the
// Mach3 folder gets nothing written.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "paths.h"
#include "safe_write.h"

namespace {

const uint32_t kErrInvalidFunction = 1;
const uint32_t kErrPathNotFound = 3;
const uint32_t kErrAccessDenied = 5;
const uint32_t kErrSharingViolation = 32;
const uint32_t kErrDiskFull = 112;

// A small Windows-like file system. Paths are "C:\..." texts, compared as they
// are (the tests use one spelling). A name leads to a file; two names may
// lead to the same one (a hard link). A link maps a path to another path; any
// element of a path may be one.
struct FakeFile {
    std::string content;
    bool readOnly = false;
};
using FilePtr = std::shared_ptr<FakeFile>;

struct FakeHandle {
    FilePtr file;
    std::string name; // the resolved name it was opened by, or moved to
    bool deleteOnClose = false;
    bool openInFs = true; // not yet closed, as the file system sees it
};

struct FakeFs {
    std::set<std::string> folders;
    std::map<std::string, FilePtr> files;
    std::map<std::string, std::string> links;
    size_t diskFree = size_t(-1); // bytes that writes may still add
    bool closeFails = false, markFails = false, unmarkFails = false, flushFails = false;
    uint32_t moveFails = 0;
    bool writtenWhileMarked = true; // every write so far hit a file marked for deletion
    // Called once, after the next folder check: another process acting
    // between the checks and the open.
    std::function<void()> afterFolderCheck;
    // Called before call number beforeCallAt (0 is the first): another
    // process acting at that moment.
    int beforeCallAt = -1;
    std::function<void()> beforeCall;
    // The process is killed before call number killAt: from then on nothing
    // it asks for happens, until the system closes its handles.
    int killAt = -1;
    int callCount = 0;
    std::vector<std::string> calls; // "openExisting C:\x" ... in order
    std::list<FakeHandle> handles;
    int openByCode = 0; // handles the code has not closed

    // Counts a call; false when the process is dead by now.
    bool step()
    {
        int n = callCount++;
        if (n == beforeCallAt && beforeCall)
            beforeCall();
        return killAt < 0 || n < killAt;
    }

    void put(const std::string &path, const std::string &content)
    {
        files[path] = std::make_shared<FakeFile>(FakeFile{content});
    }
    std::string contentOf(const std::string &path) const
    {
        auto f = files.find(path);
        return f == files.end() ? "(absent)" : f->second->content;
    }
    // Every file name and link, for "nothing else was left".
    std::set<std::string> names() const
    {
        std::set<std::string> s;
        for (const auto &f : files)
            s.insert(f.first);
        for (const auto &l : links)
            s.insert(l.first + " -> " + l.second);
        return s;
    }

    void closeInFs(FakeHandle &h)
    {
        if (!h.openInFs)
            return;
        h.openInFs = false;
        if (!h.deleteOnClose)
            return;
        for (auto it = files.begin(); it != files.end(); ++it)
            if (it->first == h.name && it->second == h.file) {
                files.erase(it);
                return;
            }
    }
    // What the system does for a process that ended.
    void systemClosesHandles()
    {
        for (FakeHandle &h : handles)
            closeInFs(h);
    }

    // Resolves every link along the path, element by element.
    std::string resolve(const std::string &path) const
    {
        std::string out;
        size_t start = 0;
        for (int guard = 0; guard < 64; guard++) {
            size_t cut = path.find('\\', start);
            std::string element =
                path.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
            out = out.empty() ? element : out + "\\" + element;
            auto l = links.find(out);
            if (l != links.end())
                out = resolve(l->second);
            if (cut == std::string::npos)
                return out;
            start = cut + 1;
        }
        return out;
    }
    // The entry itself: the folders resolved, the last element not.
    std::string resolveEntry(const std::string &path) const
    {
        return resolve(parentPath(path)) + "\\" + leafName(path);
    }
};

FakeFs *fs_ = nullptr;

FileHandle newHandle(const FilePtr &file, const std::string &name)
{
    fs_->openByCode++;
    fs_->handles.push_back(FakeHandle{file, name});
    return &fs_->handles.back();
}
FakeHandle *fh(FileHandle h) { return static_cast<FakeHandle *>(h); }

uint32_t fakeOpenExisting(const std::string &path, FileHandle *h)
{
    if (!fs_->step())
        return kErrInvalidFunction;
    fs_->calls.push_back("openExisting " + path);
    std::string real = fs_->resolve(path);
    auto f = fs_->files.find(real);
    if (f == fs_->files.end())
        return fs_->folders.count(real) ? kErrAccessDenied : kErrFileNotFound;
    // OPEN_EXISTING: read-only refuses writing; hidden and system do not matter.
    if (f->second->readOnly)
        return kErrAccessDenied;
    *h = newHandle(f->second, real);
    return 0;
}

uint32_t fakeCreateNew(const std::string &path, FileHandle *h)
{
    if (!fs_->step())
        return kErrInvalidFunction;
    fs_->calls.push_back("createNew " + path);
    // As on Windows, a link leading nowhere is followed and its target made.
    std::string real = fs_->resolve(path);
    if (fs_->files.count(real) || fs_->folders.count(real))
        return kErrFileExists;
    if (!fs_->folders.count(parentPath(real)))
        return kErrPathNotFound;
    fs_->put(real, "");
    *h = newHandle(fs_->files[real], real);
    return 0;
}

uint32_t fakeFinalPathOfHandle(FileHandle h, std::string *out)
{
    if (!fs_->step())
        return kErrInvalidFunction;
    // Like the system: the name it was opened by, a hard link's own too.
    *out = "\\\\?\\" + fh(h)->name;
    return 0;
}

uint32_t fakeFinalPathOfFolder(const std::string &folder, std::string *out)
{
    if (!fs_->step())
        return kErrInvalidFunction;
    std::string real = fs_->resolve(folder);
    if (fs_->afterFolderCheck) {
        auto hook = std::move(fs_->afterFolderCheck);
        fs_->afterFolderCheck = nullptr;
        hook();
    }
    if (!fs_->folders.count(real))
        return fs_->files.count(real) ? kErrAccessDenied : kErrPathNotFound;
    *out = "\\\\?\\" + real;
    return 0;
}

uint32_t fakeWrite(FileHandle h, const char *data, size_t n, size_t *written)
{
    *written = 0;
    if (!fs_->step())
        return kErrInvalidFunction;
    fs_->writtenWhileMarked = fs_->writtenWhileMarked && fh(h)->deleteOnClose;
    size_t take = std::min(n, fs_->diskFree);
    fh(h)->file->content.append(data, take);
    fs_->diskFree -= take;
    *written = take;
    return take < n ? kErrDiskFull : 0;
}

uint32_t fakeFlush(FileHandle)
{
    if (!fs_->step())
        return kErrInvalidFunction;
    fs_->calls.push_back("flush");
    return fs_->flushFails ? kErrDiskFull : 0;
}

uint32_t fakeSetDeleteOnClose(FileHandle h, bool del)
{
    if (!fs_->step())
        return kErrInvalidFunction;
    fs_->calls.push_back(del ? "mark" : "unmark");
    if (del ? fs_->markFails : fs_->unmarkFails)
        return kErrAccessDenied;
    fh(h)->deleteOnClose = del;
    return 0;
}

uint32_t fakeClose(FileHandle h)
{
    fs_->openByCode--;
    if (!fs_->step())
        return kErrInvalidFunction;
    fs_->calls.push_back("close");
    fs_->closeInFs(*fh(h));
    return fs_->closeFails ? kErrDiskFull : 0;
}

uint32_t fakeMove(const std::string &from, const std::string &to, bool replace)
{
    if (!fs_->step())
        return kErrInvalidFunction;
    fs_->calls.push_back("move " + from + (replace ? " over " : " to ") + to);
    if (fs_->moveFails)
        return fs_->moveFails;
    std::string src = fs_->resolveEntry(from), dst = fs_->resolveEntry(to);
    auto f = fs_->files.find(src);
    if (f == fs_->files.end())
        return kErrFileNotFound;
    if (fs_->folders.count(dst))
        return kErrAccessDenied;
    auto old = fs_->files.find(dst);
    if (old != fs_->files.end() || fs_->links.count(dst)) {
        if (!replace)
            return kErrAlreadyExists;
        if (old != fs_->files.end() && old->second->readOnly)
            return kErrAccessDenied;
    }
    // The entry itself goes: a link, not what it leads to; one name of a
    // file with several, not the others.
    fs_->links.erase(dst);
    FilePtr moved = f->second;
    fs_->files.erase(src);
    fs_->files[dst] = moved;
    for (FakeHandle &h : fs_->handles)
        if (h.file == moved && h.name == src)
            h.name = dst;
    return 0;
}

uint32_t fakeRemoveFile(const std::string &path)
{
    if (!fs_->step())
        return kErrInvalidFunction;
    fs_->calls.push_back("removeFile " + path);
    std::string entry = fs_->resolveEntry(path);
    if (fs_->links.erase(entry))
        return 0;
    return fs_->files.erase(entry) ? 0 : kErrFileNotFound;
}

std::string fakeMessage(uint32_t code)
{
    switch (code) {
    case kErrFileNotFound:
        return "The system cannot find the file specified.";
    case kErrPathNotFound:
        return "The system cannot find the path specified.";
    case kErrAccessDenied:
        return "Access denied.";
    case kErrSharingViolation:
        return "In use by another process.";
    case kErrFileExists:
        return "The file exists.";
    case kErrAlreadyExists:
        return "Cannot create a file when that file already exists.";
    case kErrDiskFull:
        return "Disk full.";
    default:
        return "error " + std::to_string(code);
    }
}

const FileOps kFakeOps = {fakeOpenExisting,      fakeCreateNew, fakeFinalPathOfHandle,
                          fakeFinalPathOfFolder, fakeWrite,     fakeFlush,
                          fakeSetDeleteOnClose,  fakeClose,     fakeMove,
                          fakeRemoveFile,        fakeMessage};

const std::string kMach3 = "C:\\Mach3";
const std::string kPlugin = "C:\\Mach3\\PlugIns\\THCPlugin.dll";
const std::string kProfile = "C:\\Mach3\\Plasma.xml";

std::string tempOf(const std::string &path, int attempt = 0) { return tempPathFor(path, attempt); }

class SafeWrite : public ::testing::Test {
  protected:
    FakeFs fs;

    void SetUp() override { reset(); }
    void TearDown() override
    {
        EXPECT_EQ(fs.openByCode, 0) << "a handle was left open";
        fs_ = nullptr;
    }
    // A fresh file system: C:\Mach3 with PlugIns, a folder elsewhere, D:\Mach3.
    void reset()
    {
        fs = FakeFs();
        fs_ = &fs;
        fs.folders = {"C:", "C:\\Mach3", "C:\\Mach3\\PlugIns", "C:\\Elsewhere", "D:", "D:\\Mach3"};
    }
    Result write(const std::string &path, const std::string &bytes, WriteMode mode)
    {
        return writeFileInside(kFakeOps, kMach3, path, bytes, mode);
    }
};

TEST_F(SafeWrite, NewBytesTakeTheNameOnlyWhenWholeAndFlushed)
{
    struct Case {
        WriteMode mode;
        bool existing;
        std::vector<std::string> calls;
    };
    const std::string t = tempOf(kPlugin);
    const Case cases[] = {
        {WriteMode::Replace,
         false,
         {"openExisting " + kPlugin, "createNew " + t, "mark", "flush", "unmark",
          "move " + t + " over " + kPlugin, "close"}},
        {WriteMode::Replace,
         true,
         {"openExisting " + kPlugin, "close", "createNew " + t, "mark", "flush", "unmark",
          "move " + t + " over " + kPlugin, "close"}},
        {WriteMode::CreateNew,
         false,
         {"createNew " + t, "mark", "flush", "unmark", "move " + t + " to " + kPlugin, "close"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.calls.size());
        reset();
        if (c.existing)
            fs.put(kPlugin, "old plug-in, longer than the new one");
        Result r = write(kPlugin, std::string(3u << 20, 'p'), c.mode);
        ASSERT_TRUE(r.ok) << r.text;
        EXPECT_EQ(fs.contentOf(kPlugin), std::string(3u << 20, 'p'));
        EXPECT_TRUE(fs.writtenWhileMarked);
        EXPECT_EQ(fs.calls, c.calls);
        EXPECT_EQ(fs.names(), (std::set<std::string>{kPlugin})) << "the new file was left";
    }
}

// The destination's name gets a new file: other names of the old file (a hard
// link elsewhere, a link that leads to it) keep the old bytes.
TEST_F(SafeWrite, ReplacingNeverWritesThroughAnotherName)
{
    const std::string other = "C:\\Mach3\\Backup\\THCPlugin.dll";
    const std::string outside = "C:\\Elsewhere\\victim.dll";
    struct Case {
        const char *name;
        std::function<void(FakeFs &)> setup;
        std::string keeps; // the other name that must keep "old"
    };
    const Case cases[] = {
        {"a plain file", [](FakeFs &f) { f.put(kPlugin, "old"); }, ""},
        {"a hard link to a file outside the folder",
         [&](FakeFs &f) {
             f.put(outside, "old");
             f.files[kPlugin] = f.files[outside];
         },
         outside},
        {"a link to a file inside the folder",
         [&](FakeFs &f) {
             f.folders.insert("C:\\Mach3\\Backup");
             f.put(other, "old");
             f.links[kPlugin] = other;
         },
         other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.setup(fs);
        Result r = write(kPlugin, "new", WriteMode::Replace);
        ASSERT_TRUE(r.ok) << r.text;
        EXPECT_EQ(fs.contentOf(kPlugin), "new");
        EXPECT_EQ(fs.links.count(kPlugin), 0u);
        if (!c.keeps.empty()) {
            EXPECT_EQ(fs.contentOf(c.keeps), "old");
        }
    }
}

TEST_F(SafeWrite, ReadOnlyFileIsRefusedBeforeAnythingIsWritten)
{
    fs.put(kPlugin, "old");
    fs.files[kPlugin]->readOnly = true;
    Result r = write(kPlugin, "new", WriteMode::Replace);
    EXPECT_EQ(r.text, "open " + kPlugin + ": Access denied.");
    EXPECT_EQ(r.sysError, kErrAccessDenied);
    EXPECT_EQ(fs.contentOf(kPlugin), "old");
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"openExisting " + kPlugin}));
}

// Whatever fails on the way, the destination is as it was (the old file, or
// none) and the new file is gone.
TEST_F(SafeWrite, AFailureLeavesTheDestinationAsItWasAndNoNewFile)
{
    struct Case {
        const char *name;
        std::function<void(FakeFs &)> setup;
        std::string error; // after "<op> <path>: "; op "%" stands for replace or create
        std::string op;
    };
    const Case cases[] = {
        {"disk full", [](FakeFs &f) { f.diskFree = 4; }, "Disk full.", "write"},
        {"disk full, the new file cannot be marked",
         [](FakeFs &f) {
             f.diskFree = 4;
             f.markFails = true;
         },
         "Disk full.", "write"},
        {"flush fails", [](FakeFs &f) { f.flushFails = true; }, "Disk full.", "write"},
        {"the mark cannot be taken back", [](FakeFs &f) { f.unmarkFails = true; }, "Access denied.",
         "write"},
        {"the destination is in use at the swap",
         [](FakeFs &f) { f.moveFails = kErrSharingViolation; }, "In use by another process.", "%"},
        {"the swap fails and the close too",
         [](FakeFs &f) {
             f.moveFails = kErrSharingViolation;
             f.closeFails = true;
         },
         "In use by another process.", "%"},
    };
    for (const Case &c : cases) {
        for (WriteMode mode : {WriteMode::Replace, WriteMode::CreateNew}) {
            bool replace = mode == WriteMode::Replace;
            SCOPED_TRACE(std::string(c.name) + (replace ? ", replacing" : ", creating"));
            reset();
            if (replace)
                fs.put(kPlugin, "old plug-in");
            std::set<std::string> before = fs.names();
            c.setup(fs);
            Result r = write(kPlugin, "new plug-in", mode);
            std::string op = c.op == "%" ? (replace ? "replace" : "create") : c.op;
            EXPECT_EQ(r.text, op + " " + kPlugin + ": " + c.error);
            EXPECT_EQ(fs.contentOf(kPlugin), replace ? "old plug-in" : "(absent)");
            EXPECT_EQ(fs.names(), before);
            EXPECT_EQ(fs.openByCode, 0);
        }
    }
}

TEST_F(SafeWrite, CloseFailingAfterTheSwapIsReportedWithTheFileWhole)
{
    fs.closeFails = true;
    Result r = write(kProfile, "whole", WriteMode::CreateNew);
    EXPECT_EQ(r.text, "close " + kProfile + ": Disk full.");
    EXPECT_EQ(fs.contentOf(kProfile), "whole");
}

// A process killed between any two calls (the system then closes its
// handles) leaves the destination as it was or whole with the new bytes,
// never anything between; the next run then installs it whole.
TEST_F(SafeWrite, KilledAtAnyMomentTheDestinationIsOldOrWhole)
{
    const std::string fresh(5000, 'n');
    for (WriteMode mode : {WriteMode::Replace, WriteMode::CreateNew}) {
        bool replace = mode == WriteMode::Replace;
        const std::string dest = replace ? kPlugin : kProfile;
        const std::string old = replace ? "old plug-in" : "(absent)";
        reset();
        if (replace)
            fs.put(dest, old);
        ASSERT_TRUE(write(dest, fresh, mode).ok);
        const int calls = fs.callCount;
        for (int k = 0; k < calls; k++) {
            SCOPED_TRACE(
                (replace ? "replacing, killed before call " : "creating, killed before call ") +
                std::to_string(k));
            reset();
            if (replace)
                fs.put(dest, old);
            fs.killAt = k;
            write(dest, fresh, mode);
            fs.systemClosesHandles();
            EXPECT_EQ(fs.openByCode, 0);
            std::string got = fs.contentOf(dest);
            EXPECT_TRUE(got == old || got == fresh) << got.size() << " bytes";
            // Anything else left is a new file that never took the name.
            for (const std::string &name : fs.names())
                EXPECT_TRUE(name == dest || name.rfind(dest + ".THCInstaller", 0) == 0) << name;

            fs.killAt = -1;
            if (got != fresh) {
                Result again = write(dest, fresh, mode);
                EXPECT_TRUE(again.ok) << again.text;
                EXPECT_EQ(fs.contentOf(dest), fresh);
            }
        }
    }
}

// The profile is made only if no file of that name exists at that very
// moment: one that appears at any point while it is written is kept.
TEST_F(SafeWrite, AProfileAppearingAtAnyMomentIsKept)
{
    ASSERT_TRUE(write(kProfile, "ours", WriteMode::CreateNew).ok);
    const int calls = fs.callCount;
    for (int k = 0; k < calls; k++) {
        SCOPED_TRACE("appears before call " + std::to_string(k));
        reset();
        bool appeared = false;
        fs.beforeCallAt = k;
        fs.beforeCall = [&] {
            if (!fs.files.count(kProfile)) {
                fs.put(kProfile, "operator's own");
                appeared = true;
            }
        };
        Result r = write(kProfile, "ours", WriteMode::CreateNew);
        if (appeared) {
            EXPECT_EQ(r.text, "create " + kProfile +
                                  ": Cannot create a file when that file already exists.");
            EXPECT_EQ(fs.contentOf(kProfile), "operator's own");
        } else {
            EXPECT_TRUE(r.ok) << r.text;
            EXPECT_EQ(fs.contentOf(kProfile), "ours");
        }
        EXPECT_EQ(fs.names(), (std::set<std::string>{kProfile}));
        EXPECT_EQ(fs.openByCode, 0);
    }
}

TEST_F(SafeWrite, NamesLeftByKilledRunsAreNeitherUsedNorTouched)
{
    fs.put(tempOf(kPlugin, 0), "left by a killed run");
    fs.links[tempOf(kPlugin, 1)] = "C:\\Elsewhere\\victim.dll";
    fs.put("C:\\Elsewhere\\victim.dll", "someone else's");
    Result r = write(kPlugin, "new", WriteMode::Replace);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(fs.contentOf(kPlugin), "new");
    EXPECT_EQ(fs.contentOf(tempOf(kPlugin, 0)), "left by a killed run");
    EXPECT_EQ(fs.contentOf("C:\\Elsewhere\\victim.dll"), "someone else's");
    EXPECT_EQ(fs.calls[3], "createNew " + tempOf(kPlugin, 2));
}

TEST_F(SafeWrite, FolderLinkedOutOfMach3GetsNothing)
{
    fs.put("C:\\Elsewhere\\THCPlugin.dll", "someone else's");
    fs.links["C:\\Mach3\\PlugIns"] = "C:\\Elsewhere";
    Result r = write(kPlugin, "dll", WriteMode::Replace);
    EXPECT_EQ(r.text,
              "open " + kPlugin +
                  ": a link leads out of the Mach3 folder, to C:\\Elsewhere\\THCPlugin.dll");
    EXPECT_EQ(r.sysError, kErrReparsePointEncountered);
    EXPECT_EQ(fs.contentOf("C:\\Elsewhere\\THCPlugin.dll"), "someone else's");
    EXPECT_TRUE(fs.calls.empty()) << "nothing may be opened through the link";

    // Also when the linked folder is empty: no file is made there.
    fs.files.clear();
    r = write(kPlugin, "dll", WriteMode::Replace);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(fs.files.empty());
}

TEST_F(SafeWrite, FileLinkedOutOfMach3IsNotReplaced)
{
    fs.put("C:\\Elsewhere\\x.dll", "someone else's");
    fs.links[kPlugin] = "C:\\Elsewhere\\x.dll";
    Result r = write(kPlugin, "dll", WriteMode::Replace);
    EXPECT_EQ(r.text, "open " + kPlugin +
                          ": a link leads out of the Mach3 folder, to C:\\Elsewhere\\x.dll");
    EXPECT_EQ(fs.contentOf("C:\\Elsewhere\\x.dll"), "someone else's");
    EXPECT_EQ(fs.links[kPlugin], "C:\\Elsewhere\\x.dll");
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"openExisting " + kPlugin, "close"}));
}

// A link leading nowhere is never followed: replacing takes its place, and a
// profile does not take a name a link holds.
TEST_F(SafeWrite, LinkLeadingNowhereGetsNothingWhereItLeads)
{
    fs.links[kPlugin] = "C:\\Elsewhere\\THCPlugin.dll";
    Result r = write(kPlugin, "dll", WriteMode::Replace);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(fs.names(), (std::set<std::string>{kPlugin}));
    EXPECT_EQ(fs.contentOf(kPlugin), "dll");

    fs.links[kProfile] = "C:\\Elsewhere\\Plasma.xml";
    r = write(kProfile, "profile", WriteMode::CreateNew);
    EXPECT_EQ(r.text,
              "create " + kProfile + ": Cannot create a file when that file already exists.");
    EXPECT_EQ(fs.names(),
              (std::set<std::string>{kPlugin, kProfile + " -> C:\\Elsewhere\\Plasma.xml"}));
}

// The new file is checked like any destination: a link planted under its
// name that leads out of the folder gets nothing (creating through a link
// that leads nowhere makes its target, which goes again at once).
TEST_F(SafeWrite, NewFileLinkedOutOfMach3GetsNothing)
{
    fs.links[tempOf(kProfile)] = "C:\\Elsewhere\\x.tmp";
    Result r = write(kProfile, "profile", WriteMode::CreateNew);
    EXPECT_EQ(r.text, "open " + kProfile +
                          ": a link leads out of the Mach3 folder, to C:\\Elsewhere\\x.tmp");
    EXPECT_EQ(fs.names(), (std::set<std::string>{tempOf(kProfile) + " -> C:\\Elsewhere\\x.tmp"}));
    EXPECT_EQ(fs.calls,
              (std::vector<std::string>{"createNew " + tempOf(kProfile), "mark", "close"}));
}

TEST_F(SafeWrite, FolderSwappedForALinkAfterTheCheckIsCaughtOnTheHandle)
{
    // The folder checks pass; then PlugIns becomes a link out before the open.
    auto swapAfterTwoChecks = [this] {
        fs.afterFolderCheck = [this] {
            fs.afterFolderCheck = [this] { fs.links["C:\\Mach3\\PlugIns"] = "C:\\Elsewhere"; };
        };
    };
    fs.put("C:\\Elsewhere\\THCPlugin.dll", "someone else's");
    swapAfterTwoChecks();
    Result r = write(kPlugin, "dll", WriteMode::Replace);
    EXPECT_EQ(r.text,
              "open " + kPlugin +
                  ": a link leads out of the Mach3 folder, to C:\\Elsewhere\\THCPlugin.dll");
    EXPECT_EQ(fs.contentOf("C:\\Elsewhere\\THCPlugin.dll"), "someone else's");
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"openExisting " + kPlugin, "close"}));

    // The same with nothing there yet: the new file made through the link goes.
    reset();
    swapAfterTwoChecks();
    r = write(kPlugin, "dll", WriteMode::Replace);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(fs.files.empty());
    EXPECT_EQ(fs.calls,
              (std::vector<std::string>{"openExisting " + kPlugin, "createNew " + tempOf(kPlugin),
                                        "mark", "close"}));
}

TEST_F(SafeWrite, LinkedMach3FolderIsFine)
{
    // C:\Mach3 itself a link to D:\Mach3: everything lands on D:.
    fs.folders.erase("C:\\Mach3\\PlugIns");
    fs.folders.insert("D:\\Mach3\\PlugIns");
    fs.links["C:\\Mach3"] = "D:\\Mach3";
    fs.put("D:\\Mach3\\PlugIns\\THCPlugin.dll", "old");
    Result r = write(kPlugin, "dll", WriteMode::Replace);
    ASSERT_TRUE(r.ok) << r.text;
    r = write(kProfile, "xml", WriteMode::CreateNew);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(fs.names(),
              (std::set<std::string>{"C:\\Mach3 -> D:\\Mach3", "D:\\Mach3\\PlugIns\\THCPlugin.dll",
                                     "D:\\Mach3\\Plasma.xml"}));
    EXPECT_EQ(fs.contentOf("D:\\Mach3\\PlugIns\\THCPlugin.dll"), "dll");
}

TEST_F(SafeWrite, MissingMach3FolderIsAnOpenError)
{
    Result r =
        writeFileInside(kFakeOps, "C:\\Gone", "C:\\Gone\\Plasma.xml", "x", WriteMode::CreateNew);
    EXPECT_EQ(r.text, "open C:\\Gone: The system cannot find the path specified.");
}

TEST(SafeWritePaths, LiesInsideAndNames)
{
    EXPECT_TRUE(liesInside("\\\\?\\C:\\Mach3", "\\\\?\\C:\\Mach3\\Plasma.xml"));
    EXPECT_TRUE(liesInside("\\\\?\\C:\\Mach3\\", "\\\\?\\C:\\Mach3\\PlugIns\\x.dll"));
    EXPECT_TRUE(liesInside("\\\\?\\C:\\MACH3", "\\\\?\\c:\\mach3\\Plasma.xml"));
    EXPECT_FALSE(liesInside("\\\\?\\C:\\Mach3", "\\\\?\\C:\\Mach3"));
    EXPECT_FALSE(liesInside("\\\\?\\C:\\Mach3", "\\\\?\\C:\\Mach3\\"));
    EXPECT_FALSE(liesInside("\\\\?\\C:\\Mach3", "\\\\?\\C:\\Mach3x\\Plasma.xml"));
    EXPECT_FALSE(liesInside("\\\\?\\C:\\Mach3", "\\\\?\\D:\\Mach3\\Plasma.xml"));
    EXPECT_FALSE(liesInside("", "\\\\?\\C:\\Mach3\\Plasma.xml"));
    EXPECT_EQ(displayPath("\\\\?\\C:\\Mach3\\Plasma.xml"), "C:\\Mach3\\Plasma.xml");
    EXPECT_EQ(displayPath("\\\\?\\UNC\\srv\\share\\x"), "\\\\srv\\share\\x");
    EXPECT_EQ(displayPath("C:\\x"), "C:\\x");
    // Beside the destination, under names the host does not take for a
    // plug-in, a screen set or a profile.
    EXPECT_EQ(tempPathFor("C:\\M\\Plasma.xml", 0), "C:\\M\\Plasma.xml.THCInstaller.tmp");
    EXPECT_EQ(tempPathFor("C:\\M\\Plasma.xml", 12), "C:\\M\\Plasma.xml.THCInstaller-12.tmp");
}

} // namespace
