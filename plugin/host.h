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

// Handed over by the host; null until then, and a null switches off the calls.
extern DoButtonFn DoButton;
extern GetMenuRangeFn GetMenuRange;
extern GetDROFn GetDRO;
extern SetDROFn SetDRO;
extern GetLEDFn GetLED;
extern SetLEDFn SetLED;
extern CodeFn Code;

// The profile name last given to SetProName (heap copy), or null.
extern char *ProfileName;
// Command id of our "PlugIn Control" entry; 0 while none was obtained.
extern int menuStart;
