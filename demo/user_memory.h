// The saved user DRO and LED values of a machine profile (its OEMDROn and
// OEMLEDn entries), read from the profile's XML text. Pure logic, no Win32.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Entry n of each family holds user DRO or LED number 1000 + n; the host keeps
// 256 of each.
constexpr int userMemoryBase = 1000;
constexpr int userMemorySize = 256;

struct UserDro {
    int number; // 1000 + n
    double value;
};

struct UserLed {
    int number; // 1000 + n
    int value;
};

struct UserMemory {
    std::vector<UserDro> dros; // in file order; a later entry wins
    std::vector<UserLed> leds;
    std::vector<std::string> problems; // entries skipped, one readable reason each
};

// Collects every <OEMDROn>value</OEMDROn> and <OEMLEDn>value</OEMLEDn> entry
// with n from 0 to 255. Longer names of the same families (OEMDRO2_745) are
// other settings and are passed over. An entry of ours that cannot be read is
// skipped and described in problems; the rest is still collected.
void readUserMemory(const std::string &xml, UserMemory *out);
