/*
 * Finds a kernel32 import in a loaded module's import address table and swaps the pointer stored
 * there. importSlot walks the module's PE import descriptors, matches the DLL name "kernel32.dll"
 * without regard to case, and looks the function up by name. redirectImport makes that slot
 * writable, saves the old pointer, stores the wrapper and then puts the old protection back.
 */
#include "import_hook.h"

#include <cstring>

// The import address table entry of `name` from kernel32 in `module`.
static void **importSlot(HMODULE module, const char *name)
{
    BYTE *base = reinterpret_cast<BYTE *>(module);
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress)
        return nullptr;
    for (auto *imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress);
         imp->Name; ++imp) {
        if (_stricmp(reinterpret_cast<char *>(base + imp->Name), "kernel32.dll") != 0)
            continue;
        // The lookup table keeps the names once the loader has filled FirstThunk with addresses;
        // FirstThunk is read for names only when there is no separate lookup table.
        DWORD lookup = imp->OriginalFirstThunk ? imp->OriginalFirstThunk : imp->FirstThunk;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + lookup);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // Functions imported by ordinal carry no name and cannot match.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<char *>(byName->Name), name) == 0)
                return reinterpret_cast<void **>(&slots->u1.Function);
        }
    }
    return nullptr;
}

bool redirectImport(HMODULE module, const char *name, void *wrapper, void **real)
{
    void **slot = module ? importSlot(module, name) : nullptr;
    DWORD old;
    if (!slot || !VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old))
        return false;
    *real = *slot;
    *slot = wrapper;
    VirtualProtect(slot, sizeof *slot, old, &old);
    return true;
}
