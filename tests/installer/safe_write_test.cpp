// writeFileInside over a fake file layer: what Wine cannot show (Windows'
// refusal of CREATE_ALWAYS and TRUNCATE_EXISTING for hidden and system files,
// a failing close, a link that is swapped between the checks) and the choices
// the logic makes: which open it uses, when it empties a file, when it deletes
// one, and that a link leading out of the Mach3 folder gets nothing written.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "safe_write.h"

namespace {

const uint32_t kErrAccessDenied = 5;
const uint32_t kErrDiskFull = 112;
const uint32_t kErrPathNotFound = 3;

// A small Windows-like file system. Paths are "C:\..." texts, compared as they
// are (the tests use one spelling). A link maps a path to another path; any
// element of a path may be one.
struct FakeFile {
    std::string content;
    bool hidden = false, system = false, readOnly = false;
};

struct FakeHandle {
    std::string real; // the resolved path
    bool deleteOnClose = false;
};

struct FakeFs {
    std::set<std::string> folders;
    std::map<std::string, FakeFile> files;
    std::map<std::string, std::string> links;
    size_t diskFree = size_t(-1); // bytes that writes may still add
    bool closeFails = false, markFails = false, unmarkFails = false;
    bool writtenWhileMarked = true; // every write so far hit a marked new file
    // Called once, after the next folder check: another process acting
    // between the checks and the open.
    std::function<void()> afterFolderCheck;
    std::vector<std::string> calls; // "openExisting C:\x" ... in order
    int openHandles = 0;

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
    static std::string parentOf(const std::string &p) { return p.substr(0, p.find_last_of('\\')); }
};

FakeFs *fs_ = nullptr;

FileHandle newHandle(const std::string &real)
{
    fs_->openHandles++;
    return new FakeHandle{real};
}
FakeHandle *fh(FileHandle h) { return static_cast<FakeHandle *>(h); }

uint32_t fakeOpenExisting(const std::string &path, FileHandle *h)
{
    fs_->calls.push_back("openExisting " + path);
    std::string real = fs_->resolve(path);
    auto f = fs_->files.find(real);
    if (f == fs_->files.end())
        return fs_->folders.count(real) ? kErrAccessDenied : kErrFileNotFound;
    // OPEN_EXISTING: read-only refuses writing; hidden and system do not matter.
    if (f->second.readOnly)
        return kErrAccessDenied;
    *h = newHandle(real);
    return 0;
}

uint32_t fakeCreateNew(const std::string &path, FileHandle *h)
{
    fs_->calls.push_back("createNew " + path);
    // As on Windows, a dangling link is followed and its target made.
    std::string real = fs_->resolve(path);
    if (fs_->files.count(real) || fs_->folders.count(real))
        return kErrFileExists;
    if (!fs_->folders.count(FakeFs::parentOf(real)))
        return kErrPathNotFound;
    fs_->files[real] = FakeFile{};
    *h = newHandle(real);
    return 0;
}

uint32_t fakeFinalPathOfHandle(FileHandle h, std::string *out)
{
    *out = "\\\\?\\" + fh(h)->real;
    return 0;
}

uint32_t fakeFinalPathOfFolder(const std::string &folder, std::string *out)
{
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

uint32_t fakeTruncate(FileHandle h)
{
    fs_->calls.push_back("truncate");
    fs_->files[fh(h)->real].content.clear();
    return 0;
}

uint32_t fakeWrite(FileHandle h, const char *data, size_t n, size_t *written)
{
    fs_->writtenWhileMarked = fs_->writtenWhileMarked && fh(h)->deleteOnClose;
    size_t take = std::min(n, fs_->diskFree);
    fs_->files[fh(h)->real].content.append(data, take);
    fs_->diskFree -= take;
    *written = take;
    return take < n ? kErrDiskFull : 0;
}

uint32_t fakeSetDeleteOnClose(FileHandle h, bool del)
{
    fs_->calls.push_back(del ? "mark" : "unmark");
    if (del ? fs_->markFails : fs_->unmarkFails)
        return kErrAccessDenied;
    fh(h)->deleteOnClose = del;
    return 0;
}

uint32_t fakeClose(FileHandle h)
{
    fs_->calls.push_back("close");
    fs_->openHandles--;
    if (fh(h)->deleteOnClose)
        fs_->files.erase(fh(h)->real);
    delete fh(h);
    return fs_->closeFails ? kErrDiskFull : 0;
}

uint32_t fakeRemoveFile(const std::string &path)
{
    fs_->calls.push_back("removeFile " + path);
    // Removes the entry itself: a link at that name goes, not its target.
    if (fs_->links.erase(path))
        return 0;
    return fs_->files.erase(path) ? 0 : kErrFileNotFound;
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
    case kErrFileExists:
        return "The file exists.";
    case kErrDiskFull:
        return "Disk full.";
    default:
        return "error " + std::to_string(code);
    }
}

const FileOps kFakeOps = {
    fakeOpenExisting, fakeCreateNew, fakeFinalPathOfHandle, fakeFinalPathOfFolder,
    fakeTruncate,     fakeWrite,     fakeSetDeleteOnClose,  fakeClose,
    fakeRemoveFile,   fakeMessage};

class SafeWrite : public ::testing::Test {
  protected:
    FakeFs fs;
    const std::string mach3 = "C:\\Mach3";
    const std::string plugin = "C:\\Mach3\\PlugIns\\THCPlugin.dll";
    const std::string profile = "C:\\Mach3\\Plasma.xml";

    void SetUp() override
    {
        fs_ = &fs;
        fs.folders = {"C:", "C:\\Mach3", "C:\\Mach3\\PlugIns", "C:\\Elsewhere", "D:", "D:\\Mach3"};
    }
    void TearDown() override
    {
        EXPECT_EQ(fs.openHandles, 0) << "a handle was left open";
        fs_ = nullptr;
    }
    Result write(const std::string &path, const std::string &bytes, WriteMode mode)
    {
        return writeFileInside(kFakeOps, mach3, path, bytes, mode);
    }
};

TEST_F(SafeWrite, NewFileIsCreatedAndWritten)
{
    Result r = write(plugin, "dll", WriteMode::Replace);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(fs.files[plugin].content, "dll");
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"openExisting " + plugin, "createNew " + plugin,
                                                  "mark", "unmark", "close"}));
}

// A process killed while it writes a new file closes no handle itself; the
// system closes it, and a file still marked for deletion then goes.
TEST_F(SafeWrite, NewFileIsMarkedForDeletionUntilItIsWhole)
{
    Result r = write(profile, std::string(3u << 20, 'p'), WriteMode::CreateNew);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_TRUE(fs.writtenWhileMarked);
    EXPECT_EQ(fs.files[profile].content.size(), 3u << 20);

    // When the mark cannot be taken back, the file goes at the close.
    fs.files.clear();
    fs.unmarkFails = true;
    r = write(profile, "whole", WriteMode::CreateNew);
    EXPECT_EQ(r.text, "write " + profile + ": Access denied.");
    EXPECT_EQ(fs.files.count(profile), 0u);
}

// Windows refuses CREATE_ALWAYS (and TRUNCATE_EXISTING) with FILE_ATTRIBUTE_NORMAL
// on a hidden or system file. The file is opened as it is and emptied
// through the handle instead, which has no such rule.
TEST_F(SafeWrite, HiddenOrSystemFileIsOpenedAsItIsAndEmptiedThroughTheHandle)
{
    fs.files[plugin] = FakeFile{std::string(5000, 'x'), true, true, false};
    Result r = write(plugin, "new", WriteMode::Replace);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(fs.files[plugin].content, "new");
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"openExisting " + plugin, "truncate", "close"}));
}

TEST_F(SafeWrite, ReadOnlyFileIsRefusedAndKept)
{
    fs.files[plugin] = FakeFile{"old", false, false, true};
    Result r = write(plugin, "new", WriteMode::Replace);
    EXPECT_EQ(r.text, "open " + plugin + ": Access denied.");
    EXPECT_EQ(r.sysError, kErrAccessDenied);
    EXPECT_EQ(fs.files[plugin].content, "old");
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"openExisting " + plugin}));
}

TEST_F(SafeWrite, CreateNewNeverOpensAnExistingFile)
{
    fs.files[profile] = FakeFile{"operator's own"};
    Result r = write(profile, "ours", WriteMode::CreateNew);
    EXPECT_EQ(r.text, "open " + profile + ": The file exists.");
    EXPECT_EQ(fs.files[profile].content, "operator's own");
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"createNew " + profile}));
}

TEST_F(SafeWrite, FileCreatedByThisRunGoesWhenTheDiskIsFull)
{
    fs.diskFree = 4;
    Result r = write(profile, "123456789", WriteMode::CreateNew);
    EXPECT_EQ(r.text, "write " + profile + ": Disk full.");
    EXPECT_EQ(fs.files.count(profile), 0u);
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"createNew " + profile, "mark", "close"}));
    EXPECT_EQ(fs.openHandles, 0);

    // With room again the next run creates it whole.
    fs.diskFree = size_t(-1);
    ASSERT_TRUE(write(profile, "123456789", WriteMode::CreateNew).ok);
    EXPECT_EQ(fs.files[profile].content, "123456789");
}

TEST_F(SafeWrite, FileCreatedByThisRunGoesWhenItsCloseFails)
{
    fs.closeFails = true;
    Result r = write(profile, "whole", WriteMode::CreateNew);
    EXPECT_EQ(r.text, "close " + profile + ": Disk full.");
    EXPECT_EQ(fs.files.count(profile), 0u);
    EXPECT_EQ(fs.calls.back(), "removeFile " + profile);
}

TEST_F(SafeWrite, FileCreatedByThisRunGoesByNameWhenItCannotBeMarked)
{
    fs.diskFree = 2;
    fs.markFails = true;
    Result r = write(profile, "whole", WriteMode::CreateNew);
    EXPECT_EQ(r.text, "write " + profile + ": Disk full.");
    EXPECT_EQ(fs.files.count(profile), 0u);
    EXPECT_EQ(fs.calls.back(), "removeFile " + profile);
}

TEST_F(SafeWrite, ReplacedFileIsNotDeletedWhenTheDiskIsFull)
{
    // The old content is gone once emptied; the file itself stays, as before.
    fs.files[plugin] = FakeFile{"old plug-in"};
    fs.diskFree = 3;
    Result r = write(plugin, "new plug-in", WriteMode::Replace);
    EXPECT_EQ(r.text, "write " + plugin + ": Disk full.");
    EXPECT_EQ(fs.files[plugin].content, "new");
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"openExisting " + plugin, "truncate", "close"}));
}

TEST_F(SafeWrite, FolderLinkedOutOfMach3GetsNothing)
{
    fs.files["C:\\Elsewhere\\THCPlugin.dll"] = FakeFile{"someone else's"};
    fs.links["C:\\Mach3\\PlugIns"] = "C:\\Elsewhere";
    Result r = write(plugin, "dll", WriteMode::Replace);
    EXPECT_EQ(r.text,
              "open " + plugin +
                  ": a link leads out of the Mach3 folder, to C:\\Elsewhere\\THCPlugin.dll");
    EXPECT_EQ(r.sysError, kErrReparsePointEncountered);
    EXPECT_EQ(fs.files["C:\\Elsewhere\\THCPlugin.dll"].content, "someone else's");
    EXPECT_TRUE(fs.calls.empty()) << "nothing may be opened through the link";

    // Also when the linked folder is empty: no file is made there.
    fs.files.clear();
    r = write(plugin, "dll", WriteMode::Replace);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(fs.files.empty());
}

TEST_F(SafeWrite, FileLinkedOutOfMach3IsNotWritten)
{
    fs.files["C:\\Elsewhere\\x.dll"] = FakeFile{"someone else's"};
    fs.links[plugin] = "C:\\Elsewhere\\x.dll";
    Result r = write(plugin, "dll", WriteMode::Replace);
    EXPECT_EQ(r.text,
              "open " + plugin + ": a link leads out of the Mach3 folder, to C:\\Elsewhere\\x.dll");
    EXPECT_EQ(fs.files["C:\\Elsewhere\\x.dll"].content, "someone else's");
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"openExisting " + plugin, "close"}));
}

TEST_F(SafeWrite, DanglingLinkOutOfMach3LeavesNoFileThere)
{
    // Following the link makes the target; it is deleted through the handle
    // before anything is written, and the link itself stays.
    fs.links[profile] = "C:\\Elsewhere\\Plasma.xml";
    Result r = write(profile, "profile", WriteMode::CreateNew);
    EXPECT_EQ(r.text, "open " + profile +
                          ": a link leads out of the Mach3 folder, to C:\\Elsewhere\\Plasma.xml");
    EXPECT_TRUE(fs.files.empty());
    EXPECT_EQ(fs.links.count(profile), 1u);
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"createNew " + profile, "mark", "close"}));
}

TEST_F(SafeWrite, FolderSwappedForALinkAfterTheCheckIsCaughtOnTheHandle)
{
    // The folder checks pass; then PlugIns becomes a link out before the open.
    fs.files["C:\\Elsewhere\\THCPlugin.dll"] = FakeFile{"someone else's"};
    fs.afterFolderCheck = [this] {
        fs.afterFolderCheck = [this] { fs.links["C:\\Mach3\\PlugIns"] = "C:\\Elsewhere"; };
    };
    Result r = write(plugin, "dll", WriteMode::Replace);
    EXPECT_EQ(r.text,
              "open " + plugin +
                  ": a link leads out of the Mach3 folder, to C:\\Elsewhere\\THCPlugin.dll");
    EXPECT_EQ(fs.files["C:\\Elsewhere\\THCPlugin.dll"].content, "someone else's");
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"openExisting " + plugin, "close"}));

    // The same with nothing there yet: the file made through the link goes.
    fs.files.clear();
    fs.links.clear();
    fs.calls.clear();
    fs.afterFolderCheck = [this] {
        fs.afterFolderCheck = [this] { fs.links["C:\\Mach3\\PlugIns"] = "C:\\Elsewhere"; };
    };
    r = write(plugin, "dll", WriteMode::Replace);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(fs.files.empty());
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"openExisting " + plugin, "createNew " + plugin,
                                                  "mark", "close"}));
}

TEST_F(SafeWrite, LinksInsideTheFolderAndALinkedMach3FolderAreFine)
{
    // C:\Mach3 itself a link to D:\Mach3: everything lands on D:.
    fs.folders.erase("C:\\Mach3\\PlugIns");
    fs.folders.insert("D:\\Mach3\\PlugIns");
    fs.links["C:\\Mach3"] = "D:\\Mach3";
    Result r = write(plugin, "dll", WriteMode::Replace);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(fs.files["D:\\Mach3\\PlugIns\\THCPlugin.dll"].content, "dll");

    // A link that stays inside the folder.
    fs.folders.insert("D:\\Mach3\\Perfiles");
    fs.links["D:\\Mach3\\Plasma.xml"] = "D:\\Mach3\\Perfiles\\Plasma.xml";
    r = write(profile, "xml", WriteMode::CreateNew);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(fs.files["D:\\Mach3\\Perfiles\\Plasma.xml"].content, "xml");
}

TEST_F(SafeWrite, FileMadeByOthersBetweenTheTwoOpensIsReplaced)
{
    // openExisting finds nothing, then someone creates the file: createNew
    // reports it exists, and the file is opened again as existing.
    static FakeFs *self;
    self = &fs;
    FileOps ops = kFakeOps;
    ops.createNew = [](const std::string &path, FileHandle *h) -> uint32_t {
        self->calls.push_back("createNew " + path);
        self->files[path] = FakeFile{"theirs"};
        (void) h;
        return kErrFileExists;
    };
    Result r = writeFileInside(ops, mach3, plugin, "ours", WriteMode::Replace);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(fs.files[plugin].content, "ours");
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"openExisting " + plugin, "createNew " + plugin,
                                                  "openExisting " + plugin, "truncate", "close"}));
}

TEST_F(SafeWrite, MissingMach3FolderIsAnOpenError)
{
    Result r =
        writeFileInside(kFakeOps, "C:\\Gone", "C:\\Gone\\Plasma.xml", "x", WriteMode::CreateNew);
    EXPECT_EQ(r.text, "open C:\\Gone: The system cannot find the path specified.");
}

TEST(SafeWritePaths, LiesInside)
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
}

} // namespace
