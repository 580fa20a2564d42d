// The plug-in's locks, held only through scoped holds. Update, the window's
// thread and the link's attempts share the link and the care's state; each
// thread takes the locks in the order below (the link's before the care's),
// so that no two threads can wait on each other. A hold that breaks the order
// is reported to the debugger ("THCPlugin: lock order"), where the test host
// watches for it.
#pragma once

enum PluginLockName {
    lockLink, // the serial link (serial.cpp)
    lockCare, // the link's care (link_care.cpp)
    lockNote, // values set back from the window, for the cut log (arc_log.cpp)
    pluginLockCount
};

// Holds `name` from here to the end of the scope.
struct LockHold {
    explicit LockHold(PluginLockName name);
    ~LockHold();
    LockHold(const LockHold &) = delete;
    LockHold &operator=(const LockHold &) = delete;
    PluginLockName name;
};

// What the debugger is told of a hold out of order.
constexpr char lockOrderMessage[] = "THCPlugin: lock order\n";
