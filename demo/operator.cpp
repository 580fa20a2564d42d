/*
 * Drives the link window from outside as an operator would, through messages to its controls found
 * with linkControl. choosePort selects an exact match in the port list and then sends the
 * selection-change notification, naming the listed ports when the match fails; pressConnect sends
 * the connect button's click notification to the window; linkStatus reads the status line.
 */
#include "operator.h"

#include "bounds.h"

static HWND comboBoxOf(HWND linkWindow) { return linkControl(linkWindow, ctlPortList); }

std::string listedPorts(HWND linkWindow)
{
    HWND combo = comboBoxOf(linkWindow);
    std::string all;
    int count = combo ? static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0)) : 0;
    for (int i = 0; i < count; ++i) {
        char entry[listEntrySize];
        LRESULT len = SendMessageA(combo, CB_GETLBTEXTLEN, i, 0);
        // Entries whose length is unknown or would not fit the buffer with its terminating null
        // are skipped, not cut short.
        if (len == CB_ERR || len >= static_cast<LRESULT>(sizeof entry))
            continue;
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
    // A start index of -1 searches the whole list from its first entry.
    LRESULT index = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(port));
    if (index == CB_ERR) {
        std::string ports = listedPorts(linkWindow);
        *error = std::string(port) + " is not in the link window's port list (listed: " +
                 (ports.empty() ? "none" : ports) + ")";
        return false;
    }
    // CB_SETCURSEL sends no CBN_SELCHANGE of its own, hence the WM_COMMAND built below.
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // A choice with the mouse also tells the parent that the selection changed.
    int comboId = GetDlgCtrlID(combo);
    SendMessageA(linkWindow, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    return true;
}

void pressConnect(HWND linkWindow)
{
    HWND button = linkControl(linkWindow, ctlConnect);
    // Sends the notification the button itself would send, under idConnect, so the window's
    // handler has run by the time this returns.
    SendMessageA(linkWindow, WM_COMMAND, MAKEWPARAM(idConnect, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

std::string linkStatus(HWND linkWindow)
{
    HWND status = linkControl(linkWindow, ctlStatus);
    // An empty string when the window has no status control.
    return status ? windowTextOf(status) : "";
}
