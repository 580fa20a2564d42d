// The plug-in's report of a lock taken out of its order, which the test
// fixture counts on to fail any test whose plug-in did so: the shipped DLL
// never takes its locks out of order, so the check is set off here through
// a probe DLL built from the same plugin_locks.cpp, watched by the lock spy
// as the plug-in is.
#include "lock_spy.h"
#include "plugin_locks.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

namespace {

extern "C" {
typedef void(__cdecl *ProbeInsideFn)(void *context);
typedef void(__cdecl *ProbeHoldFn)(int name, ProbeInsideFn inside, void *context);
}

ProbeHoldFn probeHold = nullptr;

// The probe lies next to this program.
std::string probePath()
{
    char exe[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string path = exe;
    return path.substr(0, path.find_last_of("\\/") + 1) + "lock_order_probe.dll";
}

extern "C" {
void __cdecl takeLink(void *) { probeHold(lockLink, nullptr, nullptr); }
void __cdecl takeCare(void *) { probeHold(lockCare, nullptr, nullptr); }
void __cdecl takeLinkOnAnotherThread(void *)
{
    std::thread other([] { takeLink(nullptr); });
    other.join();
}
}

TEST(PluginLockOrder, OnlyAHoldOutOfOrderOnOneThreadIsReported)
{
    HMODULE probe = LoadLibraryA(probePath().c_str());
    ASSERT_TRUE(probe) << probePath() << ": error " << GetLastError();
    probeHold =
        reinterpret_cast<ProbeHoldFn>(reinterpret_cast<void *>(GetProcAddress(probe, "probeHold")));
    ASSERT_TRUE(probeHold);
    ASSERT_TRUE(spyOnLocks(probe));
    const struct {
        const char *what;
        PluginLockName outer;
        ProbeInsideFn inside;
        int reports;
    } cases[] = {
        {"the care's inside the link's", lockLink, takeCare, 0},
        {"the link's inside the care's", lockCare, takeLink, 1},
        {"the link's alone, after that", lockLink, nullptr, 0},
        {"the link's on another thread while this one holds the care's", lockCare,
         takeLinkOnAnotherThread, 0},
    };
    for (const auto &c : cases) {
        int before = spyLockOrderReports();
        probeHold(c.outer, c.inside, nullptr);
        EXPECT_EQ(spyLockOrderReports() - before, c.reports) << c.what;
    }
    FreeLibrary(probe);
}

} // namespace
