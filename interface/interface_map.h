// The interface map: every user DRO and user LED that the kit shares with
// the host, one row each. The plug-in reads its numbers from here,
// profilegen writes the profile's saved values under them, and the screen
// set's source names its THC controls by the row names (mapfill puts the
// numbers in). Columns: the name, DRO or LED, its number, which way its
// value goes, the plug-in setting it carries ("none": no setting), and the
// value the profile saves for it.
//   hostToThc   the plug-in reads it from the host and sends it to the device
//   thcToHost   the plug-in writes into it what the device reports
//   screenOnly  the THC page toggles and shows it; the plug-in does not read
//               it (the setting it matches comes from the settings file)
//   storedPosition  the MDI page's store-position button keeps the machine's
//               X, Y and Z in it; nothing of the THC reads it, and no THC
//               value may take these numbers
// The saved values of the host-to-THC DROs are the plug-in's own defaults
// in its own units (seconds, millimetres, percent), since a profile loaded
// as it is goes to the device in the first frame; the setpoint's is a
// working voltage.
// No Win32 here: the native tools read it too.
#pragma once

#define THC_INTERFACE_MAP(X)                                             \
    X(droArcVoltage, userDro, 1000, thcToHost, none, "0.")               \
    X(droStartDelay, userDro, 1001, hostToThc, cfgStartDelay, "0.5")     \
    X(droIhs, userDro, 1002, hostToThc, cfgIHS, "7.")                    \
    X(droVelThc, userDro, 1003, hostToThc, cfgVelTHC, "90.")             \
    X(droVelProbe, userDro, 1004, hostToThc, cfgVelProbe, "70.")         \
    X(droVSetpoint, userDro, 1006, hostToThc, cfgVSetpoint, "191.89189") \
    X(droVelMinThc, userDro, 1007, hostToThc, cfgVelMinTHC, "10.")       \
    X(droStoredX, userDro, 1020, storedPosition, none, "0.")             \
    X(droStoredY, userDro, 1021, storedPosition, none, "0.")             \
    X(droStoredZ, userDro, 1022, storedPosition, none, "0.")             \
    X(ledProbe, userLed, 1000, hostToThc, enableProbe, "1")              \
    X(ledArranca, userLed, 1001, hostToThc, enableArranca, "1")          \
    X(ledTransfer, userLed, 1002, hostToThc, enableTransfer, "1")        \
    X(ledReturn, userLed, 1003, hostToThc, enableReturn, "1")            \
    X(ledThc, userLed, 1005, hostToThc, enableTHC, "1")                  \
    X(ledInvProbe, userLed, 1007, screenOnly, invProbe, "1")             \
    X(ledInvReady, userLed, 1008, screenOnly, invReady, "1")             \
    X(ledInvProbeEn, userLed, 1009, screenOnly, invProbeEn, "1")         \
    X(ledInvDir, userLed, 1010, screenOnly, invDir, "1")

enum UserIoKind { userDro, userLed };
enum UserIoDirection { hostToThc, thcToHost, screenOnly, storedPosition };

// The host numbers its user DROs and LEDs from here up; the profile saves
// number n as its entry n - firstUserNumber.
enum { firstUserNumber = 1000 };

// Each row's number under its name: droArcVoltage is a DRO number, ledProbe
// an LED number.
enum {
#define THC_MAP_NUMBER(name, kind, number, direction, setting, saved) name = number,
    THC_INTERFACE_MAP(THC_MAP_NUMBER)
#undef THC_MAP_NUMBER
};

// The rows as data, for the tools that walk them.
struct UserIoRow {
    const char *name;
    UserIoKind kind;
    int number;
    UserIoDirection direction;
    const char *setting; // the setting's variable, or "none"
    const char *saved;   // the profile's saved value
};

constexpr UserIoRow userIoRows[] = {
#define THC_MAP_ROW(name, kind, number, direction, setting, saved) \
    {#name, kind, number, direction, #setting, saved},
    THC_INTERFACE_MAP(THC_MAP_ROW)
#undef THC_MAP_ROW
};
constexpr int userIoCount = sizeof userIoRows / sizeof userIoRows[0];

// Two rows of one kind on one number would have the plug-in, the screens and
// the profile read one value as two: the build refuses it.
constexpr bool userIoNumbersUnique()
{
    for (int i = 0; i < userIoCount; ++i)
        for (int j = i + 1; j < userIoCount; ++j)
            if (userIoRows[i].kind == userIoRows[j].kind &&
                userIoRows[i].number == userIoRows[j].number)
                return false;
    return true;
}
static_assert(userIoNumbersUnique(), "two rows of the interface map share a DRO or LED number");
