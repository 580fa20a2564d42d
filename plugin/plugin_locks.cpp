#include "plugin_locks.h"

#include <windows.h>

namespace {

// Zero-initialized, so nothing runs at load.
SRWLOCK locks[pluginLockCount] = {SRWLOCK_INIT, SRWLOCK_INIT, SRWLOCK_INIT};
// The thread holding each lock, 0 while none does: enough to tell a thread
// that asks for a lock it must not take now.
volatile DWORD owners[pluginLockCount] = {};

} // namespace

LockHold::LockHold(PluginLockName held) : name(held)
{
    DWORD self = GetCurrentThreadId();
    // Taking a lock while holding it or one that comes after it can deadlock.
    for (int later = name; later < pluginLockCount; ++later)
        if (owners[later] == self)
            OutputDebugStringA(lockOrderMessage);
    AcquireSRWLockExclusive(&locks[name]);
    owners[name] = self;
}

LockHold::~LockHold()
{
    owners[name] = 0;
    ReleaseSRWLockExclusive(&locks[name]);
}
