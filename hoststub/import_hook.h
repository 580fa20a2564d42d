// Points a loaded module's import of a kernel32 function at another function,
// so a host can watch what the plug-in asks of Windows without changing it.
#pragma once
#include <windows.h>

// Redirects `module`'s import of kernel32's `name` to `wrapper`; the function
// it called so far goes to *real. False when the module imports no such
// function or the table cannot be written.
bool redirectImport(HMODULE module, const char *name, void *wrapper, void **real);

// The same for a typed function pointer.
template <typename Fn> bool redirectImport(HMODULE module, const char *name, Fn wrapper, Fn *real)
{
    void *was = nullptr;
    if (!redirectImport(module, name, reinterpret_cast<void *>(wrapper), &was))
        return false;
    *real = reinterpret_cast<Fn>(was);
    return true;
}
