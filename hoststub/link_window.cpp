/*
 * Finds the link window by its class name and reaches its controls either by dialog id or, for a
 * control whose id is 0, by walking `which` steps along the child list, so which 2 gives the third
 * child.
 */
#include "link_window.h"

HWND findLinkWindow() { return FindWindowA(linkWindowClass, nullptr); }

HWND linkControl(HWND linkWindow, LinkControl which)
{
    if (!linkWindow || which < 0 || which >= linkControlCount)
        return 0;
    if (linkControls[which].id != 0)
        return GetDlgItem(linkWindow, linkControls[which].id);
    // The first child is the first one created.
    HWND c = GetWindow(linkWindow, GW_CHILD);
    for (int i = 0; c && i < which; ++i)
        c = GetWindow(c, GW_HWNDNEXT);
    return c;
}

std::string windowTextOf(HWND window)
{
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}
