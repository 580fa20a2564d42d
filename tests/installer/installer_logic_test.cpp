// Unit tests of the installer's pure logic: base64 decoding with error
// offsets, path joining and normalisation, the candidate list, the texts.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "base64.h"
#include "dialogue.h"
#include "paths.h"
#include "search_order.h"

namespace {

struct DecodeCase {
    const char *text;
    bool ok;
    std::string bytes; // expected output when ok
    size_t offset;     // expected failing offset when not ok
};

TEST(InstallerBase64, DecodesAndReportsOffsets)
{
    const DecodeCase cases[] = {
        // RFC 4648 vectors: every padding length.
        {"", true, "", 0},
        {"Zg==", true, "f", 0},
        {"Zm8=", true, "fo", 0},
        {"Zm9v", true, "foo", 0},
        {"Zm9vYg==", true, "foob", 0},
        {"Zm9vYmFy", true, "foobar", 0},
        // The whole alphabet's far end and bytes beyond ASCII.
        {"+/+/", true, std::string("\xfb\xff\xbf"), 0},
        {"AP8A/w==", true, std::string("\x00\xff\x00\xff", 4), 0},
        // CR and LF are skipped wherever they stand, padding included.
        {"Zm9v\r\nYmFy\r\n", true, "foobar", 0},
        {"\nZ\rm\n9v", true, "foo", 0},
        {"Zg=\r\n=", true, "f", 0},
        {"\r\n", true, "", 0},
        // Leftover bits after the last byte are not examined.
        {"Zh==", true, "f", 0},
        {"Zm9=", true, "fo", 0},
        // Characters outside the alphabet: the offset of that character.
        {"Zm9v!mFy", false, "", 4},
        {"Zm9 v", false, "", 3},
        {"Zm9v\tYmFy", false, "", 4},
        {"Zm-_", false, "", 2},
        {"Zm9v\xc3\xb3", false, "", 4},
        // The text ends inside a group: the padding is missing at its end.
        {"Z", false, "", 1},
        {"Zg", false, "", 2},
        {"Zm8", false, "", 3},
        {"Zm9vYg", false, "", 6},
        {"Zm9vYg\r\n", false, "", 8},
        {"Zg=", false, "", 3},
        // '=' out of place.
        {"=Zg=", false, "", 0},
        {"Z===", false, "", 1},
        {"Zg=x", false, "", 3},
        {"Zg=\nx", false, "", 4},
        // Anything but line breaks after the padding.
        {"Zg==Zg==", false, "", 4},
        {"Zm8=\r\nx", false, "", 6},
        {"Zm8==", false, "", 4},
    };
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(std::string("text: \"") + c.text + "\"");
        Base64Result r = decodeBase64(c.text);
        ASSERT_EQ(r.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(r.bytes, c.bytes);
        } else {
            EXPECT_EQ(r.badOffset, c.offset);
            EXPECT_EQ(r.message, "illegal base64 data at input byte " + std::to_string(c.offset));
        }
    }
}

TEST(InstallerBase64, DecodesLargeBinaryText)
{
    // Every byte value, many times over; the text is built group by group
    // from the alphabet so it does not reuse the decoder's tables.
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes, text;
    for (int i = 0; i < 3 * 100000 + 1; i++)
        bytes.push_back(char((i * 7 + i / 256) & 0xff));
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned b0 = uint8_t(bytes[i]);
        unsigned b1 = i + 1 < bytes.size() ? uint8_t(bytes[i + 1]) : 0;
        unsigned b2 = i + 2 < bytes.size() ? uint8_t(bytes[i + 2]) : 0;
        unsigned v = b0 << 16 | b1 << 8 | b2;
        text += alphabet[v >> 18 & 63];
        text += alphabet[v >> 12 & 63];
        text += i + 1 < bytes.size() ? alphabet[v >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
    }
    Base64Result r = decodeBase64(text);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.bytes, bytes);
}

TEST(InstallerPaths, JoinsAndNormalises)
{
    struct Case {
        const char *a, *b, *want;
    };
    const Case cases[] = {
        {"C:\\Program Files (x86)", "Mach3", "C:\\Program Files (x86)\\Mach3"},
        {"C:\\Program Files\\", "Mach3", "C:\\Program Files\\Mach3"},
        {"C:\\\\Program Files\\\\\\", "Mach3", "C:\\Program Files\\Mach3"},
        {"C:/Program Files/", "Mach3", "C:\\Program Files\\Mach3"},
        {"C:\\Program Files\\.\\x\\..", "Mach3", "C:\\Program Files\\Mach3"},
        {"C:\\..\\..", "Mach3", "C:\\Mach3"},
        {"C:\\", "Mach3", "C:\\Mach3"},
        {"C:", "Mach3", "C:Mach3"},
        {"D:\\Mach3", "Mach3.exe", "D:\\Mach3\\Mach3.exe"},
        {"C:\\Mach3", "PlugIns", "C:\\Mach3\\PlugIns"},
        {"C:\\Mach3\\PlugIns", "THCPlugin.dll", "C:\\Mach3\\PlugIns\\THCPlugin.dll"},
        {"\\\\srv\\share\\apps\\", "Mach3", "\\\\srv\\share\\apps\\Mach3"},
        {"\\\\srv\\share", "..\\Mach3", "\\\\srv\\share\\Mach3"},
        {"rel\\..\\..", "x", "..\\x"},
        {"", "Mach3", "Mach3"},
        {"C:\\Mach3", "", "C:\\Mach3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(joinPath(c.a, c.b), c.want) << "join(\"" << c.a << "\", \"" << c.b << "\")";
}

TEST(InstallerPaths, CandidatesInProbingOrder)
{
    using V = std::vector<std::string>;
    using Env = std::map<std::string, std::string>;
    // Pinned on purpose, like the heads below: where the operator's guide says the installer looks.
    const V letters = {"C:\\Mach3", "D:\\Mach3", "E:\\Mach3",
                       "F:\\Mach3", "G:\\Mach3", "H:\\Mach3"};
    struct Case {
        Env env;
        V head; // the candidates before the drive letters
    };
    const Case cases[] = {
        {{{"ProgramFiles", "C:\\Program Files"}, {"ProgramFiles(x86)", "C:\\Program Files (x86)"}},
         {"C:\\Mach3", "C:\\Program Files\\Mach3", "C:\\Program Files (x86)\\Mach3"}},
        {{}, {"C:\\Mach3"}},
        {{{"ProgramFiles", ""}, {"ProgramFiles(x86)", "E:\\Apps\\"}},
         {"C:\\Mach3", "E:\\Apps\\Mach3"}},
        {{{"ProgramFiles", "D:\\Programas\\"}}, {"C:\\Mach3", "D:\\Programas\\Mach3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.head.back());
        V asked;
        V got = mach3Candidates([&](const char *name) {
            asked.push_back(name);
            auto it = c.env.find(name);
            return it == c.env.end() ? std::string() : it->second;
        });
        V want = c.head;
        want.insert(want.end(), letters.begin(), letters.end());
        EXPECT_EQ(got, want);
        // Each variable once, none other.
        EXPECT_EQ(asked, (V{"ProgramFiles", "ProgramFiles(x86)"}));
    }
}

size_t codePoints(const std::string &utf8)
{
    size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

TEST(InstallerDialogue, BannerIsFourLinesOfFortyCharacters)
{
    std::istringstream in(bannerText());
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(codePoints(lines[i]), 40u) << lines[i];
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[1], "\xE2\x95\x91    THC Plugin V5 - Instalador        \xE2\x95\x91");
}

TEST(InstallerDialogue, StepResultAndClosingBlock)
{
    EXPECT_EQ(stepResultText(success()), "OK\n");
    EXPECT_EQ(stepResultText(failure("write: open X: Access denied.", 5)),
              "ERROR: write: open X: Access denied.\n");
    const std::string rule = "==========================================\n";
    EXPECT_EQ(closingText(true), "\n" + rule +
                                     "  Instalaci\xC3\xB3n completada!\n"
                                     "  Abre Mach3 y carga la pantalla THC\n" +
                                     rule);
    EXPECT_EQ(closingText(false),
              "\n" + rule +
                  "  Instalaci\xC3\xB3n incompleta: revisa los errores de arriba\n"
                  "  Cierra Mach3 y ejecuta de nuevo el instalador como administrador\n" +
                  rule);
}

} // namespace
