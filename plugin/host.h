// What the host program hands the plug-in, and the plug-in's own identity.
// Every callback uses the C calling convention: the caller removes arguments.
#pragma once

extern "C" {
typedef void(__cdecl *DoButtonFn)(int code);
typedef int(__cdecl *GetMenuRangeFn)(int count);
typedef double(__cdecl *GetDROFn)(int dro);
typedef void(__cdecl *SetDROFn)(int dro, double value);
typedef int(__cdecl *GetLEDFn)(int led);
typedef void(__cdecl *SetLEDFn)(int led, int on);
typedef void(__cdecl *CodeFn)(const char *text);
}

// The host's side of the plug-in, kept by exports.cpp, which alone changes
// it; the protocol step is handed it. Each callback is null until handed
// over, and a null switches off the calls that need it.
struct HostLink {
    DoButtonFn DoButton = nullptr;
    GetMenuRangeFn GetMenuRange = nullptr;
    GetDROFn GetDRO = nullptr;
    SetDROFn SetDRO = nullptr;
    GetLEDFn GetLED = nullptr;
    SetLEDFn SetLED = nullptr;
    CodeFn Code = nullptr;
    char *ProfileName = nullptr; // the profile name last given to SetProName (heap copy), or null
    int menuStart = 0; // command id of our "PlugIn Control" entry; 0 while none was obtained
};
