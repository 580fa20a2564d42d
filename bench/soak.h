// The soak: one host process connects and disconnects from the link window,
// then calls Update against a device at line speed that hangs up and comes
// back, and checks that handles, heap and windows end where they began and
// that no Update held the host too long.
#pragma once

// Prints "key=value" result lines; returns the exit status.
int runSoak(const char *dll, const char *port, int cycles, int updates, int hangups);
