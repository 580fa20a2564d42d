// What the installer says under "Plasma.xml existente - conservado", pinned
// once for its native and its Wine tests: the shop reads these lines.
#pragma once
#include <string>

// The profile's file name, as the build names it.
#ifndef THC_PROFILE_NAME
#error "THC_PROFILE_NAME is set by the build"
#endif

// Its values cannot be told: this, then why.
const std::string kKeptUnread =
    "[*] No se pudieron revisar los valores del THC en " THC_PROFILE_NAME ": ";
const std::string kKeptNone =
    kKeptUnread + "no guarda ninguno (DRO 1001, 1002, 1003, 1004, 1006, 1007)\n";
const std::string kKeptInRange = "[OK] Valores del THC en " THC_PROFILE_NAME " dentro de rango\n";
// Last, after the values named: how to set them right.
const std::string kKeptButton =
    "[*] Para volver a los valores por defecto, abra \"THC Doranix V5\" en el men\xC3\xBA "
    "PlugIn Control y pulse \"Restablecer valores\"\n";
// The values of an older kit's profile (tests/installer/fixtures), named.
const std::string kOlderKitValues = "[*] DRO 1001 Start delay 500 s: el THC recibir\xC3\xAD"
                                    "a 500000 ms; por defecto 0.5 s\n"
                                    "[*] DRO 1002 IHS 5500 mm: el THC recibir\xC3\xAD"
                                    "a 2750000 pasos (a 500 pasos/mm, los del plug-in por "
                                    "defecto); por defecto 7 mm\n"
                                    "[*] DRO 1003 Vel THC 1000 %: el THC recibir\xC3\xAD"
                                    "a 100 %; por defecto 90 %\n"
                                    "[*] DRO 1004 Vel probe 150 %: el THC recibir\xC3\xAD"
                                    "a 100 %; por defecto 70 %\n"
                                    "[*] DRO 1007 Vel min THC 912 %: el THC recibir\xC3\xAD"
                                    "a 100 %; por defecto 10 %\n" +
                                    kKeptButton;
