#include "operator.h"

#include <vector>

const char linkWindowClass[] = "THCPluginV5";

HWND findLinkWindow() { return FindWindowA(linkWindowClass, nullptr); }

static std::string classOf(HWND w)
{
    char name[64] = "";
    GetClassNameA(w, name, sizeof name);
    return name;
}

static std::string textOf(HWND w)
{
    char text[256] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
}

// Child windows in creation order (EnumChildWindows walks the Z order, in
// which each new control lands below the ones before it).
static BOOL CALLBACK collectChild(HWND w, LPARAM list)
{
    reinterpret_cast<std::vector<HWND> *>(list)->push_back(w);
    return TRUE;
}

static std::vector<HWND> children(HWND parent)
{
    std::vector<HWND> list;
    EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&list));
    return list;
}

static HWND comboBoxOf(HWND linkWindow)
{
    for (HWND w : children(linkWindow))
        if (lstrcmpiA(classOf(w).c_str(), "ComboBox") == 0)
            return w;
    return nullptr;
}

std::string listedPorts(HWND linkWindow)
{
    HWND combo = comboBoxOf(linkWindow);
    std::string all;
    int count = combo ? static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        LRESULT len = SendMessageA(combo, CB_GETLBTEXTLEN, i, 0);
        if (len == CB_ERR || len >= 64)
            continue;
        char entry[64];
        SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
        all += (all.empty() ? "" : " ") + std::string(entry);
    }
    return all;
}

bool choosePort(HWND linkWindow, const char *port, std::string *error)
{
    HWND combo = comboBoxOf(linkWindow);
    if (!combo) {
        *error = "the link window has no port list";
        return false;
    }
    LRESULT index =
        SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(port));
    if (index == CB_ERR) {
        std::string ports = listedPorts(linkWindow);
        *error = std::string(port) + " is not in the link window's port list (listed: " +
                 (ports.empty() ? "none" : ports) + ")";
        return false;
    }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // A choice with the mouse also tells the parent that the selection changed.
    int comboId = GetDlgCtrlID(combo);
    SendMessageA(linkWindow, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    return true;
}

void pressConnect(HWND linkWindow)
{
    HWND button = GetDlgItem(linkWindow, connectButtonId);
    SendMessageA(linkWindow, WM_COMMAND, MAKEWPARAM(connectButtonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

std::string linkStatus(HWND linkWindow)
{
    // The status line is the first label after the "Conectar" button.
    bool afterConnect = false;
    for (HWND w : children(linkWindow)) {
        if (GetDlgCtrlID(w) == connectButtonId)
            afterConnect = true;
        else if (afterConnect && lstrcmpiA(classOf(w).c_str(), "Static") == 0)
            return textOf(w);
    }
    return "";
}
