// installFile and the file layer on a real (Wine) file system: what each
// failing stage leaves on disk and the texts it reports.
#include <gtest/gtest.h>

#include <windows.h>

#include "install_file.h"
#include "paths.h"
#include "winfs.h"

namespace {

// Two whole groups of four characters with no padding, so it decodes to 8 / 4 * 3 = 6 bytes.
const char kFooBarB64[] = "Zm9vYmFy"; // "foobar"

// Each test works in its own folder under the system temporary folder, named by process id and
// test name, so tests and concurrent runs never share files.
class InstallFile : public ::testing::Test {
  protected:
    std::string root; // a fresh folder per test, removed afterwards

    void SetUp() override
    {
        wchar_t tmp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, tmp), 0u);
        root = joinPath(toUtf8(tmp),
                        "thc-install-" + std::to_string(GetCurrentProcessId()) + "-" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left under the same name by an earlier run is removed first, because
        // CreateDirectoryW fails when the folder already exists.
        removeTree(root);
        ASSERT_TRUE(CreateDirectoryW(toWide(root).c_str(), nullptr));
    }
    void TearDown() override { removeTree(root); }

    // Depth first: the contents go before their folder, since RemoveDirectoryW removes only an
    // empty one. Failures are ignored, so a file still held open stays behind.
    static void removeTree(const std::string &path)
    {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((toWide(path) + L"\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = fd.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                std::string child = path + "\\" + toUtf8(name);
                // Attributes are cleared first because DeleteFileW refuses a read-only file; one
                // test also gives files the hidden and system attributes.
                SetFileAttributesW(toWide(child).c_str(), FILE_ATTRIBUTE_NORMAL);
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    removeTree(child);
                else
                    DeleteFileW(toWide(child).c_str());
            } while (FindNextFileW(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryW(toWide(path).c_str());
    }

    // joinPath normalises the result, so `rel` may name several levels separated by backslashes.
    std::string at(const char *rel) const { return joinPath(root, rel); }

    static void putFile(const std::string &path, const std::string &bytes)
    {
        // CREATE_ALWAYS truncates an existing file, so the file holds exactly `bytes` afterwards.
        HANDLE h = CreateFileW(toWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
        DWORD n = 0;
        EXPECT_TRUE(WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr));
        EXPECT_EQ(n, bytes.size());
        CloseHandle(h);
    }

    // Passes `root` as the Mach3 folder, so every destination under `root` is inside it.
    Result install(const char *b64, const std::string &dest, WriteMode mode = WriteMode::Replace)
    {
        return installFile(b64, root, dest, mode);
    }

    // Returns false only when the open fails; otherwise it reads until ReadFile returns no more
    // bytes.
    static bool readFile(const std::string &path, std::string *out)
    {
        HANDLE h = CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        out->clear();
        char buf[4096];
        DWORD n;
        while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
            out->append(buf, n);
        CloseHandle(h);
        return true;
    }

    // Any failure of statPath counts as absent here, not only "does not exist".
    static bool exists(const std::string &path) { return statPath(path).ok; }
};

TEST_F(InstallFile, CreatesMissingFoldersAndReplacesWholeFile)
{
    std::string dest = at("a\\b\\PlugIns\\THCPlugin.dll");
    Result r = install(kFooBarB64, dest);
    ASSERT_TRUE(r.ok) << r.text;
    std::string got;
    ASSERT_TRUE(readFile(dest, &got));
    EXPECT_EQ(got, "foobar");

    // A longer old file leaves no tail; a read-only attribute is not given.
    putFile(dest, std::string(1000, 'x'));
    // "Zg==" decodes to the single byte 'f'. The 1000-byte file must shrink to 1 byte, not keep
    // 999 bytes of 'x'.
    r = install("Zg==", dest);
    ASSERT_TRUE(r.ok) << r.text;
    ASSERT_TRUE(readFile(dest, &got));
    EXPECT_EQ(got, "f");
    EXPECT_FALSE(GetFileAttributesW(toWide(dest).c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(InstallFile, BadPayloadTouchesNothing)
{
    std::string kept = at("kept.bin");
    putFile(kept, "old content");
    std::string fresh = at("new\\folder\\file.bin");

    Result r = install("Zm9v!mFy", kept);
    EXPECT_FALSE(r.ok);
    // The offset is that of '!', the fifth character. For "Zg" it is 2, the end of the text, where
    // the padding is missing.
    EXPECT_EQ(r.text, "base64: illegal base64 data at input byte 4");
    r = install("Zg", fresh);
    EXPECT_EQ(r.text, "base64: illegal base64 data at input byte 2");

    std::string got;
    ASSERT_TRUE(readFile(kept, &got));
    EXPECT_EQ(got, "old content");
    // Decoding fails before any folder is made, so not even the first missing folder appears.
    EXPECT_FALSE(exists(at("new")));
}

TEST_F(InstallFile, FileInPlaceOfFolderFailsAtMkdir)
{
    putFile(at("PlugIns"), "not a folder");
    std::string dir = at("PlugIns");
    Result r = install(kFooBarB64, joinPath(dir, "THCPlugin.dll"));
    ASSERT_FALSE(r.ok);
    // The text has three parts: the stage, the operation with its path, and the system's message
    // for the code.
    EXPECT_EQ(r.text, "mkdir: mkdir " + dir + ": " + systemMessage(r.sysError));
    EXPECT_NE(r.sysError, 0u);

    // Deeper: the first element that is a file is the one reported.
    r = install(kFooBarB64, joinPath(dir, "x\\y\\z.dll"));
    // rfind with position 0 checks only the prefix: the path reported is the folder that is a
    // file, not a deeper one.
    EXPECT_EQ(r.text.rfind("mkdir: mkdir " + dir + ": ", 0), 0u) << r.text;
}

TEST_F(InstallFile, FolderInPlaceOfFileFailsAtWrite)
{
    std::string dest = at("Plasma.xml");
    // Making a folder under the destination's own name forces the open for writing to fail.
    ASSERT_TRUE(makeDirAll(dest).ok);
    Result r = install(kFooBarB64, dest);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.text, "write: open " + dest + ": " + systemMessage(r.sysError));
    EXPECT_TRUE(exists(dest));
}

TEST_F(InstallFile, FileHeldOpenWithoutSharingFailsAtOpen)
{
    std::string dest = at("THCPlugin.dll");
    putFile(dest, "in use");
    // Share mode 0 keeps exclusive access while the install runs, so its open gets
    // ERROR_SHARING_VIOLATION and the old bytes stay.
    HANDLE h =
        CreateFileW(toWide(dest).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    Result r = install(kFooBarB64, dest);
    CloseHandle(h);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.sysError, uint32_t(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(r.text, "write: open " + dest + ": " + systemMessage(ERROR_SHARING_VIOLATION));
    std::string got;
    ASSERT_TRUE(readFile(dest, &got));
    EXPECT_EQ(got, "in use");
}

TEST_F(InstallFile, StatTellsAbsenceFromOtherFailures)
{
    Result missingFile = statPath(at("nothing.xml"));
    // A missing parent folder gives Windows a different code from a missing file, so isNotExist
    // must accept both.
    Result missingFolder = statPath(at("nowhere\\nothing.xml"));
    EXPECT_FALSE(missingFile.ok);
    EXPECT_FALSE(missingFolder.ok);
    EXPECT_TRUE(isNotExist(missingFile.sysError)) << missingFile.sysError;
    EXPECT_TRUE(isNotExist(missingFolder.sysError)) << missingFolder.sysError;
    // Access denied means something is there, so it must not count as absence.
    EXPECT_FALSE(isNotExist(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(isNotExist(ERROR_BAD_NETPATH));
    EXPECT_TRUE(statPath(root).ok);
}

TEST_F(InstallFile, CreateNewKeepsAnExistingFile)
{
    std::string dest = at("Plasma.xml");
    putFile(dest, "operator's own");
    // CreateNew must fail on an existing file and leave it untouched.
    Result r = install(kFooBarB64, dest, WriteMode::CreateNew);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.sysError, uint32_t(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(r.text, "write: create " + dest + ": " + systemMessage(ERROR_ALREADY_EXISTS));
    std::string got;
    ASSERT_TRUE(readFile(dest, &got));
    EXPECT_EQ(got, "operator's own");
    // Beyond keeping the old file, the temporary file written for the new content must not be left
    // behind.
    EXPECT_FALSE(exists(tempPathFor(dest, 0))) << "the new file was left";

    std::string fresh = at("new.xml");
    r = install(kFooBarB64, fresh, WriteMode::CreateNew);
    ASSERT_TRUE(r.ok) << r.text;
    ASSERT_TRUE(readFile(fresh, &got));
    EXPECT_EQ(got, "foobar");
}

// Windows itself refuses CREATE_ALWAYS on such files (see safe_write_test);
// here: they are replaced whole and keep no tail.
TEST_F(InstallFile, HiddenAndSystemFilesAreReplaced)
{
    std::string dest = at("THCPlugin.dll");
    // The 3000-byte file is longer than the payload, so a leftover tail would show in the bytes
    // read back.
    putFile(dest, std::string(3000, 'o'));
    ASSERT_TRUE(
        SetFileAttributesW(toWide(dest).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    Result r = install(kFooBarB64, dest);
    ASSERT_TRUE(r.ok) << r.text;
    std::string got;
    ASSERT_TRUE(readFile(dest, &got));
    EXPECT_EQ(got, "foobar");
}

TEST_F(InstallFile, DestinationOutsideTheFolderGetsNothing)
{
    // The Mach3 folder is root\Mach3; a destination beside it is refused on
    // the final path of its folder, and no file is made there.
    ASSERT_TRUE(makeDirAll(at("Mach3")).ok);
    std::string dest = at("Other\\Plasma.xml");
    // The destination is a sibling of the Mach3 folder, not inside it.
    Result r = installFile(kFooBarB64, at("Mach3"), dest, WriteMode::CreateNew);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(
        r.text.rfind("write: open " + dest + ": a link leads out of the Mach3 folder, to ", 0), 0u)
        << r.text;
    // The message goes on to name the final path the folder leads to, which contains the
    // destination's name.
    EXPECT_NE(r.text.find("Other\\Plasma.xml"), std::string::npos) << r.text;
    EXPECT_FALSE(exists(dest));

    // A Mach3 folder that is not there at all.
    r = installFile(kFooBarB64, at("Gone"), at("Other\\x.xml"), WriteMode::CreateNew);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.text.rfind("write: open " + at("Gone") + ": ", 0), 0u) << r.text;
}

TEST(InstallerSystemMessage, EnglishTextWithoutTrailingLineBreak)
{
    for (uint32_t code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_ALREADY_EXISTS}) {
        std::string m = systemMessage(code);
        ASSERT_FALSE(m.empty());
        // The system's messages end in a line break, so a remaining CR or LF would split the
        // report line.
        EXPECT_NE(m.back(), '\n');
        EXPECT_NE(m.back(), '\r');
    }
    EXPECT_EQ(systemMessage(ERROR_ACCESS_DENIED).rfind("Access", 0), 0u);
    // A code the system has no message for gets the fallback text with the code in decimal.
    EXPECT_EQ(systemMessage(0x2badc0deu), "Windows error 732807390");
}

} // namespace
