// What the installer carries and where it goes. The table is generated at
// build time (payload_store.cmake) from the files the build produced.
#pragma once

#include <string_view>

struct Payload {
    const char *label;       // the step line's text between "[*] " and "... "
    const char *destination; // relative to the Mach3 folder
    bool onlyIfAbsent;       // written only when nothing of that name exists yet
    const char *keptLabel;   // the line's text when it exists (onlyIfAbsent only)
    bool keptValues;         // when it exists, the THC values it saves are named (kept_profile.h)
    std::string_view base64; // the file's bytes
};

// In the order they are installed.
extern const Payload kPayloads[];
extern const int kPayloadCount;
