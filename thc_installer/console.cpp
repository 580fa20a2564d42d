#include "console.h"

#include <windows.h>

#include "dialogue.h"
#include "winfs.h"

void writeOut(const std::string &utf8)
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE || utf8.empty())
        return;
    DWORD mode;
    if (GetConsoleMode(out, &mode)) {
        std::wstring w = toWide(utf8);
        size_t done = 0;
        while (done < w.size()) {
            DWORD n = 0;
            if (!WriteConsoleW(out, w.data() + done, DWORD(w.size() - done), &n, nullptr) || n == 0)
                return;
            done += n;
        }
        return;
    }
    size_t done = 0;
    while (done < utf8.size()) {
        DWORD n = 0;
        if (!WriteFile(out, utf8.data() + done, DWORD(utf8.size() - done), &n, nullptr) || n == 0)
            return;
        done += n;
    }
}

void pressEnter()
{
    writeOut(kPromptText);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE)
        return;
    // Plain reads, so a pipe or a file serves as well as the keyboard. A
    // console in line mode hands over the line once Enter is pressed.
    char buf[256];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(in, buf, sizeof buf, &n, nullptr) || n == 0)
            return;
        for (DWORD i = 0; i < n; i++)
            if (buf[i] == '\n')
                return;
    }
}
