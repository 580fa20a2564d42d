// What the loaded plug-in does with its locks, seen from outside: its imports
// of AcquireSRWLockExclusive, ReleaseSRWLockExclusive and OutputDebugStringA
// are pointed at wrappers. A lock taken while the same thread holds another
// is learnt as the inner one of the pair (the link's care inside the link);
// a test can step in just before a thread takes the inner lock right after
// the outer one, to make another thread's work fall into that gap.
#pragma once
#include <windows.h>

// Installs the wrappers in `module` and clears the record; false when one of
// the imports is missing.
bool spyOnLocks(HMODULE module);
// The plug-in's reports of a lock taken out of its order (OutputDebugStringA
// with its lock-order text) since spyOnLocks.
int spyLockOrderReports();
// Whether a nesting has been seen, so that the outer and inner lock are known.
bool spyKnowsLockPair();
// Nestings that ended (the outer lock let go after the inner was taken
// inside it) on threads other than the caller's.
int spyNestingsEndedElsewhere();
// The next time `thread` takes the inner lock with the outer one the last
// it took before, `before(context)` runs first, on that thread. Once.
void spyBeforeInnerAfterOuter(DWORD thread, void (*before)(void *), void *context);
// The next time a thread other than the caller's lets go of one of the
// plug-in's locks, `after(context)` runs on it, before it goes on, with
// whatever else it holds still held. Once.
void spyAfterReleaseElsewhere(void (*after)(void *), void *context);
// Whether `thread` waits now to take one of the plug-in's locks.
bool spyWaitsForLock(DWORD thread);
// The `gap`-th time from now (1: the next) that `thread` lets go of the last
// of the plug-in's locks it holds, `between(context)` runs on it before it
// goes on, holding none: a test can make another thread's work fall into
// that gap between two of its holds. Once; a null `between` calls it off.
void spyBetweenHolds(DWORD thread, int gap, void (*between)(void *), void *context);
// Whether the calling thread holds one of the plug-in's locks now: a host's
// callback asks it, since none may run under them.
bool spyThreadHoldsLock();
