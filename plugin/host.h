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

// The host's side of the plug-in. Each callback is null until handed over,
// and a null switches off the calls that need it.
struct HostLink {
    DoButtonFn DoButton;
    GetMenuRangeFn GetMenuRange;
    GetDROFn GetDRO;
    SetDROFn SetDRO;
    GetLEDFn GetLED;
    SetLEDFn SetLED;
    CodeFn Code;
    char *ProfileName; // the profile name last given to SetProName (heap copy), or null
    int menuStart;     // command id of our "PlugIn Control" entry; 0 while none was obtained
};

extern HostLink host;

// Lets go of the profile name; the callbacks and the menu id stay, since the
// host hands them over only once.
void releaseProfileName(HostLink &h);
