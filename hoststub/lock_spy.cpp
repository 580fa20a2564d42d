/*
 * Watches which exclusive SRW locks a module takes by redirecting its imports of
 * AcquireSRWLockExclusive, ReleaseSRWLockExclusive and OutputDebugStringA to wrappers that update
 * a shared per-thread table under tableLock. spyOnLocks has to run first: it creates that lock,
 * clears the table and installs the wrappers. The query functions read the table to tell whether a
 * thread holds or waits for a lock, whether a nested pair was seen and how many nestings ended;
 * debug texts containing "lock order" are counted. The arm functions set one-shot callbacks that
 * the wrappers run outside tableLock at chosen points of a thread's locking.
 */
#include "lock_spy.h"

#include "import_hook.h"

#include <cstring>

namespace {

typedef void(WINAPI *LockFn)(PSRWLOCK);
typedef void(WINAPI *DebugTextFn)(LPCSTR);
LockFn realAcquire = nullptr;
LockFn realRelease = nullptr;
DebugTextFn realDebugText = nullptr;

// The spy's own record, kept under its own lock (taken through the host's
// imports, not the plug-in's, so the wrappers never see it).
CRITICAL_SECTION tableLock;
bool tableReady = false;

// One row per thread that has called a wrapper; held is a stack of up to four exclusive locks,
// with the top at depth - 1.
struct ThreadLocks {
    DWORD thread; // 0: a free row
    PSRWLOCK held[4];
    int depth;
    PSRWLOCK last; // the last lock it took
    bool nested;   // it took a lock inside the one it holds now
    int nestingsEnded;
    PSRWLOCK waiting; // the lock it asked for and has not got yet
};
ThreadLocks threads[32];

// The most recent nested pair seen in any thread: the lock on top of its stack and the different
// lock it then asked for.
PSRWLOCK outerLock = nullptr, innerLock = nullptr;
volatile LONG orderReports = 0;

DWORD armedThread = 0;
void (*armedBefore)(void *) = nullptr;
void *armedContext = nullptr;

DWORD afterReleaseSpared = 0; // the thread the pause after a release spares
void (*armedAfterRelease)(void *) = nullptr;
void *afterReleaseContext = nullptr;

DWORD gapThread = 0; // the thread whose gap between holds is waited for
int gapsLeft = 0;    // its gaps to come before the one that runs `between`
void (*armedBetween)(void *) = nullptr;
void *betweenContext = nullptr;

// Finds the thread's row or claims a free one, cleared; with all 32 rows taken it returns null and
// the wrappers pass calls through unrecorded.
ThreadLocks *rowOf(DWORD thread)
{
    for (ThreadLocks &t : threads)
        if (t.thread == thread)
            return &t;
    for (ThreadLocks &t : threads)
        if (!t.thread) {
            t = ThreadLocks();
            t.thread = thread;
            return &t;
        }
    return nullptr;
}

void WINAPI spyAcquire(PSRWLOCK lock)
{
    DWORD self = GetCurrentThreadId();
    void (*before)(void *) = nullptr;
    void *context = nullptr;
    EnterCriticalSection(&tableLock);
    ThreadLocks *t = rowOf(self);
    // Asking again for the lock already on top of the stack does not count as nesting.
    if (t && t->depth > 0 && t->held[t->depth - 1] != lock) {
        outerLock = t->held[t->depth - 1];
        innerLock = lock;
        t->nested = true;
    }
    // The before callback fires once, only on the armed thread, when it asks for the inner lock
    // right after taking the outer one; waiting is already set, so spyWaitsForLock reports true
    // while the callback runs, and the real acquire comes after it.
    if (t && armedBefore && armedThread == self && lock == innerLock && t->last == outerLock) {
        before = armedBefore;
        context = armedContext;
        armedBefore = nullptr;
    }
    if (t)
        t->waiting = lock;
    LeaveCriticalSection(&tableLock);
    if (before)
        before(context);
    realAcquire(lock);
    EnterCriticalSection(&tableLock);
    if (t) {
        t->waiting = nullptr;
        if (t->depth < 4)
            t->held[t->depth++] = lock;
        t->last = lock;
    }
    LeaveCriticalSection(&tableLock);
}

void WINAPI spyRelease(PSRWLOCK lock)
{
    void (*after)(void *) = nullptr;
    void *context = nullptr;
    void (*between)(void *) = nullptr;
    void *gapContext = nullptr;
    EnterCriticalSection(&tableLock);
    ThreadLocks *t = rowOf(GetCurrentThreadId());
    // The after-release callback fires once, on the first release by a thread other than the one
    // that armed it, and runs after the real release.
    if (armedAfterRelease && t && t->thread != afterReleaseSpared) {
        after = armedAfterRelease;
        context = afterReleaseContext;
        armedAfterRelease = nullptr;
    }
    if (t && t->depth > 0) {
        t->depth--;
        if (t->depth == 0 && t->nested) {
            t->nested = false;
            t->nestingsEnded++;
        }
        // gapsLeft counts only the gap thread's returns to holding nothing: with gap 2 the
        // callback runs the second time its depth falls to 0.
        if (t->depth == 0 && armedBetween && t->thread == gapThread && --gapsLeft == 0) {
            between = armedBetween;
            gapContext = betweenContext;
            armedBetween = nullptr;
        }
    }
    LeaveCriticalSection(&tableLock);
    realRelease(lock);
    if (after)
        after(context); // what it held besides is still held
    if (between)
        between(gapContext); // it holds none now
}

void WINAPI spyDebugText(LPCSTR text)
{
    // Counted with an interlocked add, since this wrapper never takes tableLock.
    if (text && strstr(text, "lock order"))
        InterlockedIncrement(&orderReports);
    realDebugText(text);
}

} // namespace

bool spyOnLocks(HMODULE module)
{
    // The critical section is created once; each later call only clears the table and every armed
    // callback. With && the redirects stop at the first missing import, and the earlier ones stay
    // in place.
    if (!tableReady) {
        InitializeCriticalSection(&tableLock);
        tableReady = true;
    }
    EnterCriticalSection(&tableLock);
    for (ThreadLocks &t : threads)
        t = ThreadLocks();
    outerLock = innerLock = nullptr;
    orderReports = 0;
    armedBefore = nullptr;
    armedAfterRelease = nullptr;
    armedBetween = nullptr;
    LeaveCriticalSection(&tableLock);
    return redirectImport(module, "AcquireSRWLockExclusive", &spyAcquire, &realAcquire) &&
           redirectImport(module, "ReleaseSRWLockExclusive", &spyRelease, &realRelease) &&
           redirectImport(module, "OutputDebugStringA", &spyDebugText, &realDebugText);
}

int spyLockOrderReports()
{
    // A compare-exchange of 0 with 0 reads the counter atomically without changing it.
    return static_cast<int>(InterlockedCompareExchange(&orderReports, 0, 0));
}

bool spyKnowsLockPair()
{
    EnterCriticalSection(&tableLock);
    bool known = innerLock != nullptr;
    LeaveCriticalSection(&tableLock);
    return known;
}

int spyNestingsEndedElsewhere()
{
    DWORD self = GetCurrentThreadId();
    int n = 0;
    EnterCriticalSection(&tableLock);
    for (const ThreadLocks &t : threads)
        if (t.thread && t.thread != self)
            n += t.nestingsEnded;
    LeaveCriticalSection(&tableLock);
    return n;
}

void spyBeforeInnerAfterOuter(DWORD thread, void (*before)(void *), void *context)
{
    EnterCriticalSection(&tableLock);
    armedThread = thread;
    armedContext = context;
    armedBefore = before;
    if (ThreadLocks *t = rowOf(thread))
        t->last = nullptr; // only what it takes from now on counts
    LeaveCriticalSection(&tableLock);
}

void spyAfterReleaseElsewhere(void (*after)(void *), void *context)
{
    EnterCriticalSection(&tableLock);
    afterReleaseSpared = GetCurrentThreadId();
    afterReleaseContext = context;
    armedAfterRelease = after;
    LeaveCriticalSection(&tableLock);
}

bool spyWaitsForLock(DWORD thread)
{
    EnterCriticalSection(&tableLock);
    bool waits = false;
    for (const ThreadLocks &t : threads)
        if (t.thread == thread && t.waiting)
            waits = true;
    LeaveCriticalSection(&tableLock);
    return waits;
}

void spyBetweenHolds(DWORD thread, int gap, void (*between)(void *), void *context)
{
    EnterCriticalSection(&tableLock);
    gapThread = thread;
    gapsLeft = gap;
    betweenContext = context;
    armedBetween = between;
    LeaveCriticalSection(&tableLock);
}

bool spyThreadHoldsLock()
{
    // tableLock exists only after spyOnLocks, so it must not be entered before then.
    if (!tableReady)
        return false; // never spied on: nothing is known of any hold
    DWORD self = GetCurrentThreadId();
    bool holds = false;
    EnterCriticalSection(&tableLock);
    for (const ThreadLocks &t : threads)
        if (t.thread == self && t.depth > 0)
            holds = true;
    LeaveCriticalSection(&tableLock);
    return holds;
}
