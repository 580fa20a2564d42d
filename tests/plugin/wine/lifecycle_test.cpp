// Entry points, the menu entry and the settings file, seen from the host.
#include "fixture.h"

#include <cstring>

namespace {

using PluginLifecycle = PluginHost;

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
    mach3 = thcCreateMach3Window({"File", "Plugin Control", "&PlugIn Control",
                                  "!PlugIn Control", "PlugIn Control", "PlugIn Control"});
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
    auto lines = fileLines(ini);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "VSetpoint=140.000");
}

TEST_F(PluginLifecycle, SettingsFileCreatedAtStopWithTheSevenNumbers)
{
    std::string ini = nameProfile("fresh");
    EXPECT_EQ(GetFileAttributesA(ini.c_str()), INVALID_FILE_ATTRIBUTES);
    plugin.StopPlug();
    EXPECT_EQ(fileLines(ini), (std::vector<std::string>{
                                  "[THC-Config]", "VSetpoint=140.000", "StartDelay=0.500",
                                  "IHS=7.000", "VelTHC=90.000", "VelProbe=70.000",
                                  "VelMinTHC=10.000", "StepsPerMM=500.000"}));
}

TEST_F(PluginLifecycle, SaveWithoutAProfileNameWritesNothing)
{
    plugin.StopPlug(); // no SetProName: no path, no file, no crash
    plugin.Update();
    EXPECT_TRUE(thcHostLog().empty());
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
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "THCPluginV5", &wc));

    std::string error;
    ASSERT_TRUE(thcLoadPlugin(env("THC_PLUGIN_DLL").c_str(), &plugin, &error)) << error;
    plugin.Config();
    EXPECT_TRUE(linkWindow());
}

} // namespace
