// Entry points, the menu entry and the settings file, seen from the host.
#include "fixture.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

namespace {

class PluginLifecycle : public PluginHost {
  protected:
    // Loads the plug-in again after an unload: it registers its own class
    // again and its window works.
    void loadAgainAndOpenTheWindow()
    {
        std::string error;
        ASSERT_TRUE(thcLoadPlugin(env("THC_PLUGIN_DLL").c_str(), &plugin, &error)) << error;
        thcHandCallbacks(plugin);
        plugin.Config();
        EXPECT_EQ(controls().size(), static_cast<size_t>(linkControlCount));
        windowTicks();
        EXPECT_EQ(status(), "Desconectado");
    }
};

std::vector<std::string> menuTexts(HMENU menu)
{
    std::vector<std::string> texts;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char buf[128] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), buf, sizeof buf, MF_BYPOSITION);
        texts.push_back(buf);
    }
    return texts;
}

TEST_F(PluginLifecycle, MenuEntryGoesToTheFirstExactPlugInControlWithASubmenu)
{
    thcDestroyMach3Window(mach3);
    // Near misses first: a different case, an accelerator mark, a plain item.
    mach3 = thcCreateMach3Window({"File", "Plugin Control", "&PlugIn Control", "!PlugIn Control",
                                  "PlugIn Control", "PlugIn Control"});
    thcHostSetMenuRange(4242);
    plugin.PostInitControl();

    ASSERT_EQ(thcHostLog().size(), 1u);
    EXPECT_EQ(thcHostLog()[0].kind, ThcHostCall::GetMenuRange);
    EXPECT_EQ(thcHostLog()[0].number, 1);

    HMENU bar = GetMenu(mach3);
    for (int pos : {0, 1, 2, 5})
        EXPECT_EQ(menuTexts(GetSubMenu(bar, pos)), std::vector<std::string>{"Existing"}) << pos;
    HMENU target = GetSubMenu(bar, 4);
    EXPECT_EQ(menuTexts(target), (std::vector<std::string>{"Existing", "THC Doranix V5"}));
    EXPECT_EQ(GetMenuItemID(target, 1), 4242u);
    EXPECT_EQ(GetMenuState(target, 1, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED), 0u);

    // The id is obtained once per run.
    thcHostClearLog();
    plugin.PostInitControl();
    EXPECT_TRUE(thcHostLog().empty());

    // Picking the entry: the host notifies with its id; other ids do nothing.
    plugin.Notify(4241);
    EXPECT_FALSE(linkWindow());
    plugin.Notify(4242);
    HWND window = linkWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(IsWindowVisible(window));
    ShowWindow(window, SW_HIDE);
    plugin.Notify(4242);
    EXPECT_EQ(linkWindow(), window);
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(PluginLifecycle, NoMenuIdNoEntry)
{
    // Without GetMenuRange, or with it answering 0, the menu stays untouched.
    thcHandCallbacks(plugin, {false, true, true, true});
    plugin.PostInitControl();
    thcHostSetMenuRange(0);
    thcHandCallbacks(plugin);
    plugin.PostInitControl();
    EXPECT_EQ(menuTexts(GetSubMenu(GetMenu(mach3), 1)), std::vector<std::string>{"Existing"});
    ASSERT_EQ(thcHostLog().size(), 1u); // only the second run asked

    // Config still opens the window.
    plugin.Config();
    EXPECT_TRUE(linkWindow());
}

TEST_F(PluginLifecycle, FixedAnswersAndIgnoredEntryPoints)
{
    EXPECT_EQ(plugin.InitControl(), 1);
    std::string ini = nameProfile("ignored");
    plugin.JogOn(1, -1, 12.5);
    plugin.JogOff(2);
    plugin.Purge(3);
    plugin.Home(4);
    plugin.DoDwell(0.25);
    plugin.Probe();
    plugin.Reset();
    EXPECT_TRUE(thcHostLog().empty());
    plugin.StopPlug();
    // The settings they could have touched are saved unchanged.
    EXPECT_EQ(fileLines(ini), savedIniLines());
}

TEST_F(PluginLifecycle, SettingsFileCreatedAtStopWithTheSevenNumbers)
{
    std::string ini = nameProfile("fresh");
    EXPECT_EQ(GetFileAttributesA(ini.c_str()), INVALID_FILE_ATTRIBUTES);
    plugin.StopPlug();
    EXPECT_EQ(fileLines(ini), savedIniLines());
}

TEST_F(PluginLifecycle, SaveWithoutAProfileNameWritesNothing)
{
    // Where a nameless save could land: the Windows folder (bare INI names
    // go there), the current folder, the test's own folder.
    char windows[MAX_PATH], current[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    ASSERT_GT(GetCurrentDirectoryA(sizeof current, current), 0u);
    const std::string folders[] = {windows, current, env("THC_TEST_DIR")};
    std::vector<std::set<std::string>> before;
    for (const std::string &f : folders)
        before.push_back(filesIn(f));

    plugin.StopPlug(); // no SetProName: no path, no file, no crash
    plugin.Update();
    EXPECT_TRUE(thcHostLog().empty());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(filesIn(folders[i]), before[i]) << folders[i];
}

TEST_F(PluginLifecycle, SecondProfileNameKeepsTheFirstFile)
{
    std::string first = nameProfile("first", "[THC-Config]\r\nVSetpoint=120\r\n");
    std::string second = nameProfile("second", "[THC-Config]\r\nVSetpoint=60\r\n");
    plugin.StopPlug();
    EXPECT_EQ(fileLines(second), (std::vector<std::string>{"[THC-Config]", "VSetpoint=60"}));
    auto lines = fileLines(first);
    ASSERT_GE(lines.size(), 2u);
    // Reloaded from the first file, not from the second.
    EXPECT_EQ(lines[1], "VSetpoint=120.000");
}

TEST_F(PluginLifecycle, UnloadingLeavesNoWindowOrClassBehind)
{
    // A host that drops the plug-in without stopping it: nothing may keep
    // pointing into the unloaded code, so a later load starts clean.
    plugin.Config();
    ASSERT_TRUE(linkWindow());
    thcUnloadPlugin(&plugin);
    EXPECT_FALSE(linkWindow());
    WNDCLASSA wc;
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), linkWindowClass, &wc));

    std::string error;
    ASSERT_TRUE(thcLoadPlugin(env("THC_PLUGIN_DLL").c_str(), &plugin, &error)) << error;
    plugin.Config();
    EXPECT_TRUE(linkWindow());
}

// Runs `work` on a second thread. With `pump`, this thread, which owns the
// link window, keeps taking messages meanwhile, as a host's main loop does;
// without, it is busy elsewhere until the work is done.
void onSecondThread(const std::function<void()> &work, bool pump)
{
    std::atomic<bool> done{false};
    std::thread second([&] {
        work();
        done = true;
    });
    while (pump && !done)
        thcPumpMessages(10);
    second.join();
}

// Takes messages until the window is gone (destroying a shown window takes
// Wine about 2 s without a window manager).
void pumpWhileWindow(HWND w)
{
    EXPECT_TRUE(waitFor([&] { return !IsWindow(w); }, true))
        << "the window was still there after a minute of taking messages";
}

bool classRegistered()
{
    WNDCLASSA wc;
    return GetClassInfoA(GetModuleHandleA(nullptr), linkWindowClass, &wc) != 0;
}

TEST_F(PluginLifecycle, StopAndUnloadFromASecondThread)
{
    std::string ini = nameProfile("threads");
    openDevice(env("THC_PORT_DEVICE"));
    ASSERT_TRUE(connectTo(env("THC_PORT_PLUGIN")));
    HWND w = linkWindow();

    onSecondThread([&] { plugin.StopPlug(); }, true);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(linkWindow());
    EXPECT_EQ(fileLines(ini).size(), 8u);
    HANDLE port = deviceOpen(env("THC_PORT_PLUGIN").c_str()); // closed, so free
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
    deviceClose(&port);

    // Unloaded from a second thread: the window goes with it, the class is
    // unregistered, and no timer tick finds the freed code afterwards.
    plugin.Config();
    w = linkWindow();
    ASSERT_TRUE(w);
    onSecondThread([&] { thcUnloadPlugin(&plugin); }, true);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(classRegistered());
    // A tick left behind would crash here within three timer periods; a slow
    // machine can only make this miss one, never fail for nothing.
    thcPumpMessages(300);

    std::string error;
    ASSERT_TRUE(thcLoadPlugin(env("THC_PLUGIN_DLL").c_str(), &plugin, &error)) << error;
    plugin.Config();
    EXPECT_EQ(controls().size(), static_cast<size_t>(linkControlCount));
}

TEST_F(PluginLifecycle, StopAndUnloadWhileTheWindowsThreadIsBusy)
{
    // The window's thread takes no messages: the stop waits a bounded time,
    // forgets the window, and its thread destroys it once it pumps again.
    plugin.Config();
    HWND old = linkWindow();
    onSecondThread([&] { plugin.StopPlug(); }, false);
    EXPECT_TRUE(IsWindow(old));
    plugin.Config(); // a new window, while the old one waits for its end
    HWND current =
        linkWindow() == old ? FindWindowExA(nullptr, old, linkWindowClass, nullptr) : linkWindow();
    ASSERT_TRUE(current);
    ASSERT_NE(current, old);
    pumpWhileWindow(old);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(linkWindow(), current);
    EXPECT_EQ(controls().size(), static_cast<size_t>(linkControlCount));
    // The late end of the old window left the new one its state and font.
    ShowWindow(current, SW_HIDE);
    plugin.Config();
    EXPECT_EQ(linkWindow(), current);
    EXPECT_TRUE(IsWindowVisible(current));
    EXPECT_TRUE(SendMessageA(control(ctlTxView), WM_GETFONT, 0, 0));

    // Unloaded meanwhile: the window no longer reaches the freed code; its
    // ticks and its close go to the default procedure.
    onSecondThread([&] { thcUnloadPlugin(&plugin); }, false);
    EXPECT_TRUE(IsWindow(current));
    pumpWhileWindow(current);
    EXPECT_FALSE(IsWindow(current));

    // A new load registers its own class again and its window works.
    loadAgainAndOpenTheWindow();
}

TEST_F(PluginLifecycle, UnloadRightAfterAStopThatFoundTheWindowsThreadBusy)
{
    // The stop comes from a second thread while the window's thread takes no
    // messages: the stop gives up waiting and leaves the window's end to its
    // thread. The unload follows before that thread takes messages again,
    // from either thread. After it no window or class may reach the freed
    // code, whatever that thread does next.
    for (bool unloadOnSecondThread : {false, true}) {
        SCOPED_TRACE(unloadOnSecondThread ? "unloaded on a second thread" : "unloaded here");
        plugin.Config();
        HWND w = linkWindow();
        ASSERT_TRUE(w);
        onSecondThread([&] { plugin.StopPlug(); }, false);
        ASSERT_TRUE(IsWindow(w));
        if (unloadOnSecondThread)
            onSecondThread([&] { thcUnloadPlugin(&plugin); }, false);
        else
            thcUnloadPlugin(&plugin);
        // Messages, ticks and the close all reach the window now; with the
        // plug-in's code still behind it this process would crash here.
        PostMessageA(w, WM_TIMER, 1, 0);
        PostMessageA(w, WM_COMMAND, idConnect, 0);
        pumpWhileWindow(w);
        EXPECT_FALSE(IsWindow(w));
        thcPumpMessages(300); // as above: time for a stray tick to show itself

        // A new load registers its own class again and its window works.
        loadAgainAndOpenTheWindow();
        thcUnloadPlugin(&plugin);
        EXPECT_FALSE(classRegistered());
        std::string error;
        ASSERT_TRUE(thcLoadPlugin(env("THC_PLUGIN_DLL").c_str(), &plugin, &error)) << error;
    }
}

} // namespace
