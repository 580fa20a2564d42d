// plugin_locks.cpp, as the plug-in builds it, behind one way in that holds a
// lock around a call: through it a test takes the locks in any order, which
// the plug-in by design never does, to see what the order check reports.
#include "plugin_locks.h"

extern "C" {

typedef void(__cdecl *ProbeInsideFn)(void *context);

// Holds lock `name` (a PluginLockName) while inside(context) runs.
__declspec(dllexport) void __cdecl probeHold(int name, ProbeInsideFn inside, void *context)
{
    LockHold hold(static_cast<PluginLockName>(name));
    if (inside)
        inside(context);
}

} // extern "C"
