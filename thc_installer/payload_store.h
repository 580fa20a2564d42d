// The three files the installer carries, as base64 texts. The definitions are
// generated at build time from the files the build produced.
#pragma once

extern const char pluginB64[];    // PlugIns\THCPlugin.dll
extern const char screenSetB64[]; // PLASMA tubos y perfiles thc.set
extern const char profileB64[];   // Plasma.xml
