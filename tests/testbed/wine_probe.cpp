// Can this Wine run our 32-bit plug-in's window? Creates a combo box and reads
// text metrics, the two things that fail on a Wine whose 32-bit side is
// incomplete. Exit 0 and "ok" when both work; otherwise 1 and what failed.
#include <windows.h>

#include <cstdio>

int main()
{
    HDC dc = GetDC(nullptr);
    TEXTMETRICA tm = {};
    BOOL metrics = dc && GetTextMetricsA(dc, &tm);
    if (dc)
        ReleaseDC(nullptr, dc);
    if (!metrics) {
        std::printf("GetTextMetrics failed (error %lu)\n", GetLastError());
        return 1;
    }
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0, 120, 200,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!combo) {
        std::printf("no combo box (error %lu)\n", GetLastError());
        return 1;
    }
    LRESULT added = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "COM1");
    DestroyWindow(combo);
    if (added != 0) {
        std::printf("combo box refused an item (%ld)\n", (long) added);
        return 1;
    }
    std::printf("ok: %d-bit process, text height %ld\n", (int) sizeof(void *) * 8,
                (long) tm.tmHeight);
    return 0;
}
