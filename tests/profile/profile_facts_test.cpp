// Checks the built Plasma.xml against the facts of the profile as tables: file
// form, sections and counts, the order of the single keys, the key families
// and their values, the saved user DROs and LEDs, and the ties to the older
// THC plug-in's section and to what the THC link plug-in reads. Every key and
// value compared here is pinned on purpose: the profile as it must be,
// whatever the generator's data or the interface map say; only which user
// DROs and LEDs the link plug-in uses comes from the map, as the plug-in's
// numbers do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "interface_map.h"
#include "profile_reader.h"

#ifndef THC_PROFILE_PATH
#error THC_PROFILE_PATH must name the built Plasma.xml
#endif

namespace {

// Keeps the file's raw bytes beside the parsed document, so the tests can check byte-level form
// (line ends, size, stray bytes, entities) as well as sections and entries; error says why loading
// stopped, and every test checks it first through REQUIRE_PROFILE.
struct Loaded {
    std::string bytes;
    ProfileDoc doc;
    std::string error; // empty when read and parsed
};

// Returns the one shared load of THC_PROFILE_PATH: a function-local static set up by an
// immediately called lambda, so the file is read and parsed once, on the first call, and every
// later call in any test gets the same object.
const Loaded &profile()
{
    static Loaded loaded = [] {
        Loaded l;
        std::ifstream in(THC_PROFILE_PATH, std::ios::binary);
        // A file that will not open leaves bytes and doc empty; only error is set, and each test
        // then fails on its own REQUIRE_PROFILE instead of the whole run stopping.
        if (!in) {
            l.error = std::string("cannot open ") + THC_PROFILE_PATH;
            return l;
        }
        // The stream is opened in binary mode and istreambuf_iterator skips no whitespace, so CR
        // LF pairs and every other byte reach bytes unchanged, which the size and line-end checks
        // rely on.
        l.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The reader's own message is kept and prefixed, so a failure says both that parsing
        // failed and where the reader stopped.
        if (!readProfile(l.bytes, l.doc, l.error))
            l.error = "not in profile form: " + l.error;
        return l;
    }();
    return loaded;
}

// Linear search by exact, case-sensitive name that returns the first match or null; the pointer
// points into the static load, so it stays valid for the whole run.
const ProfileSection *section(const std::string &name)
{
    for (const ProfileSection &s : profile().doc.sections)
        if (s.name == name)
            return &s;
    return nullptr;
}

// key -> position and value within one section
struct Index {
    std::map<std::string, size_t> pos;
    std::map<std::string, std::string> value;
};

// Maps each key of one section to its entry index and its value; a missing section gives an empty
// Index, so later lookups report "<missing>" rather than dereferencing null.
Index indexOf(const std::string &sectionName)
{
    Index ix;
    if (const ProfileSection *s = section(sectionName)) {
        for (size_t i = 0; i < s->entries.size(); ++i) {
            // pos holds the entry's index within the section, not a file line, so the order checks
            // compare entry counts; e.g. two adjacent entries differ by exactly 1.
            ix.pos[s->entries[i].key] = i;
            ix.value[s->entries[i].key] = s->entries[i].value;
        }
    }
    return ix;
}

// The Preferences index is built once and cached, because most tests do many lookups in it.
const Index &prefs()
{
    static Index ix = indexOf("Preferences");
    return ix;
}

// An absent key yields "<missing>", which no expected value equals, so a missing key fails with a
// visible placeholder and is not confused with Encoder7Cal's real empty value.
std::string valueOf(const Index &ix, const std::string &key)
{
    auto it = ix.value.find(key);
    return it == ix.value.end() ? "<missing>" : it->second;
}

// ASSERT_EQ returns from the enclosing function on failure, so this must open each test body,
// before any use of bytes or doc.
#define REQUIRE_PROFILE() ASSERT_EQ(profile().error, "")

// ---- the single keys, in file order ----

const char *const kSingles[] = {
    "PulseSpeed",
    "Profile",
    "JogMode",
    "SpinInc",
    "BaudRate",
    "ComPort",
    "AutoTool",
    "FeedMode",
    "BacklashOn",
    "PathMode",
    "ThrottleFunc",
    "JoyOn",
    "PWMBase",
    "JogSpeed",
    "m_SafeZ",
    "JogInc",
    "JogSlide",
    "THCMax",
    "THCMin",
    "Layout",
    "GPath",
    "PWM",
    "SpindleControl",
    "DigitizeIn",
    "IndexPulse",
    "THCOn",
    "LimitOverRide",
    "Charge",
    "TrigDigitize",
    "RaisePin",
    "RaisePort",
    "LowerPin",
    "LowerPort",
    "TorchOnPin",
    "TorchOnPort",
    "TorchOnNeg",
    "RaiseNeg",
    "LowerNeg",
    "IndexPin",
    "IndexPort",
    "LimitOvPin",
    "LimitOvPort",
    "EmergencyPin",
    "EmergencyPort",
    "DigitizePin",
    "DigitizePort",
    "EmergencyNeg",
    "DigitizeNeg",
    "IndexNeg",
    "LimitOvNeg",
    "Configured",
    "TrigDigitizeNeg",
    "TrigDigPin",
    "TrigDigPort",
    "ChargePin",
    "ChargePort",
    "PulseWidth",
    "DirPulse",
    "FullSpeed",
    "AutoZero",
    "Units",
    "DROHotKey",
    "MDIHotKey",
    "GCodeHotKey",
    "SpinCCW",
    "SpinCW",
    "Flood",
    "Mist",
    "SpinDelay",
    "NoSpindle",
    "NoFlood",
    "BB",
    "BR",
    "BG",
    "FB",
    "FR",
    "FG",
    "RB",
    "RR",
    "RG",
    "AB",
    "AR",
    "AG",
    "EG",
    "ER",
    "EB",
    "Compass",
    "Editor",
    "Debounce",
    "IndexDebounce",
    "PWMin",
    "DROPERSIST",
    "DwellinMilli",
    "SoftLimit",
    "IJMode",
    "AutoSpindle",
    "ZINHPersist",
    "OVPersist",
    "SlavePrim",
    "Slave",
    "NoPlunge",
    "PlungeLimit",
    "BlendFactor",
    "DistanceMode",
    "DXFDir",
    "DXFAsDrawn",
    "DXFLathe",
    "DXFOpto",
    "DXFPlasma",
    "DXFClear",
    "DXFTol",
    "DXFTool0",
    "DXFSpindle0",
    "DXFDepth0",
    "DXFPlunge0",
    "DXFFeed0",
    "LaserMode",
    "INIT",
    "InitAllResets",
    "DXFReturn",
    "NoTHC",
    "FirstRun",
    "GeckoMode",
    "USBINPUTS",
    "USBOUTPUTS",
    "OriginSphere",
    "m_3dCompass",
    "Boundries",
    "ToolPosition",
    "AParallel",
    "G73PullBack",
    "InhibitDepth",
    "THCSpeed",
    "AutoScreens",
    "Formular",
    "JogVelocity",
    "SecondsOn",
    "SerialType",
    "SpinAverage",
    "Dig4Axis",
    "DigLetter",
    "CutType",
    "InfeedType",
    "LastWizard",
    "Z25D",
    "ModBus",
    "ChargeAlwaysOn",
    "ToolFlip",
    "SpinActual",
    "SpinDelayCW",
    "SpinDelayCCW",
    "SpinDownCW",
    "SpinDownCCW",
    "StockSize",
    "ShowSolid",
    "RapidFeed",
    "MatRed",
    "MatGreen",
    "MatBlue",
    "SpinP",
    "SpinI",
    "SpinD",
    "SpinClosed",
    "MinPerPass",
    "PULLEY",
    "FeedInc",
    "DepthLastPass",
    "InFeed",
    "Spring",
    "MinDepth",
    "XClear",
    "ZClear",
    "CutDepth",
    "Chamfer",
    "DepthFirstPass",
    "MaxNC10",
    "OffPersist",
    "Diameter",
    "OffDialogs",
    "G54Back",
    "GougeCheck",
    "JogActive",
    "SlowMode",
    "JogPersist",
    "ToolRotations",
    "JogMode2",
    "TaperRatio",
    "TangentalControl",
    "CVFeedOn",
    "CVFeedRate",
    "LiftLevel",
    "LiftAngle",
    "LaserStandby",
    "RaiseLower",
    "OEMDUAL",
    "IncBuffer",
    "Tool",
    "RapidOverRide",
    "ListKey",
    "Port2Input",
    "MaxCL",
    "DefDir",
    "NewPath",
    "SafeZStop",
    "SafeZType",
    "UseDiam",
    "ToolLines",
    "NURBS",
    "ToolPersist",
    "KeepRef",
    "TurnRevArc",
    "TORCHVON",
    "TORCHVOLTS",
    "HWSAFE",
    "ShortRot",
    "LookAhead",
    "WatchDog",
    "Plane",
    "HotKeysPersist",
    "HoldInput1",
    "M3s",
    "HiRes",
    "UseCR",
    "DelinChar",
    "PlasmaHome",
    "Rot360",
    "Homann",
    "UseSLS",
    "UDP",
    "DROFont",
    "LabelFont",
    "CodeFont",
    "OverMode2",
    "BitPack1",
    "BitPack1Reg",
    "BitPackOut",
    "BitPackOutReg",
    "LaserPort",
    "LaserBaud",
    "LaserStops",
    "LaserData",
    "LaserInit",
    "LaserCommand",
    "MacroPump",
    "PierceDelay",
    "VelMode",
    "TouchX",
    "MPGFeed",
    "ModSpindleCal",
    "ModSpindleOn",
    "ModSpindleReg",
    "ShuttleAccel",
    "Flash",
    "ImmediateOff",
    "UseSafeZ",
    "AdvancedComp",
    "TorchOff",
    "PanelOut",
    "nModBusReg",
    "ModBusRegOn",
    "Sherline",
    "ToolPost",
    "ToolPostOffset",
    "FrontRear",
    "ByPassFeed",
    "Converted",
    "CVUseAngle",
    "CVDegrees",
    "M30SpinOff",
    "AutoCalcs",
    "Boxed",
    "ButtonFont",
    "OVSpinInc",
    "Syskey1",
    "Running",
    "LastUser",
    "M9After",
    "DwellTrigger",
    "IgnoreMacros",
    "ZBar",
    "ROTSOFT",
    "PROBETLO",
    "SlaveHome",
    "LockFROs",
    "JogHeat",
    "KeyClick",
    "THC5",
    "GExt",
    "Serial",
    "SerialServo",
    "ModPlug",
    "TCPMODBUS",
    "ModPort",
    "AutoBaud",
    "RTSON",
    "TIMEOUT",
    "Hertz",
    "Prot",
};

// ---- the key families: every member with its expected value ----

struct Family {
    // Several add calls may share one name; the order test merges them under that name and uses
    // the earliest position of any member.
    std::string name;
    // A value of "*" marks a member whose value FamilyValues does not compare; the key still
    // counts in the key accounting and the order checks.
    std::vector<std::pair<std::string, std::string>> members; // in the family's own order
};

// The six axis letters in the order the families use them as members.
const std::vector<std::string> kAxes = {"X", "Y", "Z", "A", "B", "C"};

// Both ends are inclusive, so numbers(0, 5) gives the six strings "0" to "5"; from greater than to
// gives an empty list.
std::vector<std::string> numbers(int from, int to)
{
    std::vector<std::string> out;
    for (int n = from; n <= to; ++n)
        out.push_back(std::to_string(n));
    return out;
}

// Replaces only the first '#', so each template needs exactly one; e.g. fill("Limit#Pin",
// "XMinus") gives "LimitXMinusPin".
std::string fill(const std::string &tmpl, const std::string &m)
{
    std::string out = tmpl;
    out.replace(out.find('#'), 1, m);
    return out;
}

// The family table: keys from templates over members, a common value, and
// the values that differ from it. Rows of the table may take several calls
// under one name.
std::vector<Family> families()
{
    std::vector<Family> fams;
    // For each member in turn, every template is filled, so keys come member by member: Activate
    // with numbers(1, 4) yields Activate1In, Active1Pin, Active1Port, Activate1Neg, then
    // Activate2In and so on. A key found in telling takes that value; all others take common.
    auto add = [&](const std::string &name, const std::vector<std::string> &templates,
                   const std::vector<std::string> &members, const std::string &common,
                   const std::map<std::string, std::string> &telling = {}) {
        Family f{name, {}};
        for (const std::string &m : members)
            for (const std::string &t : templates) {
                std::string key = fill(t, m);
                auto it = telling.find(key);
                f.members.push_back({key, it == telling.end() ? common : it->second});
            }
        // Each call appends its own Family, even under a name already used, so the list has more
        // entries than distinct names.
        fams.push_back(f);
    };
    // Six keys BLState0 to BLState5; only BLState0 is "1".
    add("BLState", {"BLState#"}, numbers(0, 5), "0", {{"BLState0", "1"}});
    add("Start", {"#Start"}, kAxes, "0",
        {{"XStart", "320"}, {"YStart", "300"}, {"ZStart", "-333"}});
    add("Angular", {"#Angular"}, {"A", "B", "C"}, "0");
    add("Angular", {"Radius#"}, {"A", "B", "C"}, "0.");
    add("Angular", {"Laser#Grid"}, {"X", "Y", "A"}, "0.");
    // Every member has its own value in telling, so the empty common value is never used here.
    add("JogInc", {"JogInc#"}, numbers(0, 9), "",
        {{"JogInc0", "100."},
         {"JogInc1", "10."},
         {"JogInc2", "1."},
         {"JogInc3", "0.1"},
         {"JogInc4", "100."},
         {"JogInc5", "10."},
         {"JogInc6", "1."},
         {"JogInc7", "100."},
         {"JogInc8", "10."},
         {"JogInc9", "1."}});
    add("RefHome", {"#RefHome"}, kAxes, "0");
    add("AxisOn", {"#AxisOn"}, kAxes, "0", {{"XAxisOn", "1"}, {"YAxisOn", "1"}, {"ZAxisOn", "1"}});
    add("Port", {"Port#On"}, {"1", "2"}, "0", {{"Port1On", "1"}});
    add("Port", {"Port#Add"}, {"1", "2"}, "", {{"Port1Add", "888"}, {"Port2Add", "49152"}});
    // The templates mix the spellings "Activate" and "Active" exactly as the profile's keys do;
    // each of the four numbers has its own value for all four keys.
    add("Activate", {"Activate#In", "Active#Pin", "Active#Port", "Activate#Neg"}, numbers(1, 4), "",
        {{"Activate1In", "1"},
         {"Active1Port", "2"},
         {"Active1Pin", "11"},
         {"Activate1Neg", "1"},
         {"Activate2In", "0"},
         {"Active2Port", "1"},
         {"Active2Pin", "10"},
         {"Activate2Neg", "0"},
         {"Activate3In", "0"},
         {"Active3Port", "1"},
         {"Active3Pin", "10"},
         {"Activate3Neg", "0"},
         {"Activate4In", "0"},
         {"Active4Port", "1"},
         {"Active4Pin", "10"},
         {"Activate4Neg", "0"}});
    add("Encoder", {"Encoder#"}, numbers(0, 6), "0");
    add("OEMTrig", {"OEMTrig#", "OEMTrigger#Neg"}, numbers(1, 3), "0");
    add("OEMTrig", {"OEMTrigger#Pin"}, numbers(1, 3), "10");
    add("OEMTrig", {"OEMTrigger#Port"}, numbers(1, 3), "1");
    add("Home", {"Home#", "Home#Neg"}, kAxes, "0");
    add("Home", {"Home#Pin"}, kAxes, "10", {{"HomeXPin", "12"}});
    add("Home", {"Home#Port"}, kAxes, "1", {{"HomeZPort", "2"}});
    // Two members per axis, minus before plus: XMinus, XPlus, YMinus and so on, twelve in all, so
    // each Limit template gives twelve keys.
    std::vector<std::string> limits;
    for (const std::string &a : kAxes) {
        limits.push_back(a + "Minus");
        limits.push_back(a + "Plus");
    }
    add("Limit", {"Limit#", "Limit#Neg"}, limits, "0");
    add("Limit", {"Limit#Pin"}, limits, "0",
        {{"LimitXMinusPin", "11"}, {"LimitYMinusPin", "12"}, {"LimitZPlusPin", "13"}});
    add("Limit", {"Limit#Port"}, limits, "1");
    add("OutActive", {"OutActive#"}, numbers(1, 3), "1");
    add("Enable", {"Enable#", "Enable#Pin", "Enable#Port", "Enable#Neg"}, numbers(1, 6), "0",
        {{"Enable1", "1"}, {"Enable1Port", "2"}, {"Enable1Pin", "2"}, {"Enable1Neg", "1"}});
    // "SP" becomes a seventh member after the six axes, giving keys such as SPDirPort and
    // SPStepNeg.
    std::vector<std::string> stepAxes = kAxes;
    stepAxes.push_back("SP");
    add("StepDir", {"#DirPort", "#DirPin", "#StepPort", "#StepPin", "#DirNeg", "#StepNeg"},
        stepAxes, "0",
        {{"XDirPort", "1"},
         {"XDirPin", "3"},
         {"XStepPort", "1"},
         {"XStepPin", "2"},
         {"YDirPort", "1"},
         {"YDirPin", "5"},
         {"YStepPort", "1"},
         {"YStepPin", "4"},
         {"ZDirPort", "1"},
         {"ZDirPin", "7"},
         {"ZStepPort", "1"},
         {"ZStepPin", "6"},
         {"ADirPort", "1"},
         {"ADirPin", "8"},
         {"AStepPort", "1"},
         {"AStepPin", "9"}});
    add("Extern", {"Extern#Pin", "Extern#Port", "Extern#Neg"}, numbers(1, 3), "",
        {{"Extern1Port", "2"},
         {"Extern1Pin", "1"},
         {"Extern1Neg", "0"},
         {"Extern2Port", "1"},
         {"Extern2Pin", "14"},
         {"Extern2Neg", "1"},
         {"Extern3Port", "1"},
         {"Extern3Pin", "16"},
         {"Extern3Neg", "1"}});
    // Only members 0, 1, 2 and 6 exist, and each of their twelve keys has its own value, so common
    // is unused.
    add("Motion", {"Vel#", "Acc#", "Steps#"}, {"0", "1", "2", "6"}, "",
        {{"Vel0", "18.33"},
         {"Acc0", "400."},
         {"Steps0", "250."},
         {"Vel1", "20."},
         {"Acc1", "500."},
         {"Steps1", "250."},
         {"Vel2", "8.333"},
         {"Acc2", "143."},
         {"Steps2", "1000."},
         {"Vel6", "1685"},
         {"Acc6", "2462.5"},
         {"Steps6", "10."}});
    add("RefSpeed", {"RefSpeed#"}, numbers(0, 5), "20", {{"RefSpeed2", "100"}});
    add("Neg", {"#Neg"}, kAxes, "0", {{"ZNeg", "1"}});
    add("MaxMin", {"#Max"}, {"X", "Y", "Z"}, "",
        {{"XMax", "1300."}, {"YMax", "2250."}, {"ZMax", "50."}});
    add("MaxMin", {"#Min"}, {"X", "Y", "Z"}, "0.");
    add("SoftRamp", {"SoftRamp#"}, {"X", "Y", "Z"}, "1.");
    add("AxisKeys", {"AxisKeys#"}, numbers(0, 11), "999",
        {{"AxisKeys0", "39"},
         {"AxisKeys1", "37"},
         {"AxisKeys2", "38"},
         {"AxisKeys3", "40"},
         {"AxisKeys4", "33"},
         {"AxisKeys5", "34"}});
    add("OEM", {"OEM#"}, numbers(1, 15), "-1");
    add("Rev", {"#Rev"}, kAxes, "0", {{"YRev", "1"}});
    // Members 0 to 31 with three numbers removed.
    std::vector<std::string> sig = numbers(0, 31);
    // Erasing by index works only because the positions go from high to low: after removing index
    // 25 ("25"), index 23 still holds "23" and index 22 still holds "22"; erasing 22 first would
    // shift the rest and remove "24" and "27". The list ends with 29 members.
    for (const char *gone : {"25", "23", "22"})
        sig.erase(sig.begin() + std::atoi(gone));
    add("SigEmu", {"SigEmu#", "SigEmuKey#"}, sig, "0",
        {{"SigEmu8", "1"},
         {"SigEmuKey6", "85"},
         {"SigEmuKey7", "89"},
         {"SigEmuKey8", "90"},
         {"SigEmuKey26", "123"},
         {"SigEmuKey27", "33"},
         {"SigEmuKey28", "34"}});
    add("EncoderPins", {"Encoder#PinA", "Encoder#PortA", "Encoder#PinB", "Encoder#PortB"},
        numbers(1, 3), "0");
    add("EncCal", {"Enc#Cal"}, numbers(0, 2), "1.");
    add("MRU", {"MRU#"}, numbers(1, 10), "*");                       // free paths
    // 256 members times two templates give 512 keys, placed in the file as DRO n then LED n.
    add("UserMemory", {"OEMDRO#", "OEMLED#"}, numbers(0, 255), "*"); // checked below
    add("Ato", {"Ato#"}, {"X", "Y", "Z"}, "0.");
    add("DistFormula", {"Dist#"}, numbers(0, 5), "0.",
        {{"Dist0", "7.6e+003"}, {"Dist1", "8.2e+003"}, {"Dist2", "1.8e+002"}});
    add("DistFormula", {"Formula#"}, numbers(0, 5), "",
        {{"Formula0", "x"},
         {"Formula1", "y"},
         {"Formula2", "z"},
         {"Formula3", "a"},
         {"Formula4", "b"},
         {"Formula5", "c"}});
    add("CLength", {"#CLength"}, {"X", "Y", "Z"}, "1.2e+003");
    add("MPGVel", {"MPGVel#"}, numbers(0, 6), "1.e+002");
    add("SPEED", {"SPEED#"}, numbers(1, 25), "25000",
        {{"SPEED1", "1000"}, {"SPEED2", "2000"}, {"SPEED3", "80000"}, {"SPEED4", "50000"}});
    add("SPEED", {"LSPEED#", "SPINREV#"}, numbers(1, 25), "0");
    add("SPEED", {"SPINRATIO#"}, numbers(1, 25), "1.");
    add("M", {"M#SoftRamp"}, numbers(0, 5), "1.");
    add("M", {"M#Max"}, numbers(0, 5), "100.");
    add("M", {"M#Min"}, numbers(0, 5), "-100.");
    add("M", {"M#Neg", "M#RefHome"}, numbers(0, 5), "0");
    add("M", {"M#AutoZero"}, numbers(0, 5), "1");
    add("M", {"M#Rev"}, numbers(0, 6), "0");
    // Each AxisToMotor n expects the value n, e.g. AxisToMotor3 = "3".
    std::map<std::string, std::string> axisToMotor;
    for (int n = 0; n <= 6; ++n)
        axisToMotor["AxisToMotor" + std::to_string(n)] = std::to_string(n);
    add("AxisToMotor", {"AxisToMotor#"}, numbers(0, 6), "", axisToMotor);
    add("EncJogAxis", {"EncJogAxis#"}, numbers(1, 3), "2", {{"EncJogAxis1", "0"}});
    add("MapOn", {"#MapOn"}, {"X", "Y", "Z"}, "0");
    std::map<std::string, std::string> motors;
    // Motors 0 to 2 take these pins in order (Motor1DirPin "5", Motor1StepPin "4"), the same pins
    // XDirPin, YDirPin and ZDirPin and their step pins expect; motors 3 to 6 fall to the common
    // "0".
    const char *dirPins[] = {"3", "5", "7"};
    const char *stepPins[] = {"2", "4", "6"};
    for (int n = 0; n < 3; ++n) {
        std::string m = "Motor" + std::to_string(n);
        motors[m + "Active"] = "1";
        motors[m + "DirNeg"] = "1";
        motors[m + "DirPort"] = "1";
        motors[m + "StepPort"] = "1";
        motors[m + "DirPin"] = dirPins[n];
        motors[m + "StepPin"] = stepPins[n];
    }
    add("Motor",
        {"Motor#Active", "Motor#DirNeg", "Motor#DirPort", "Motor#DirPin", "Motor#StepNeg",
         "Motor#StepPort", "Motor#StepPin"},
        numbers(0, 6), "0", motors);
    // Inputs 0 to 52 times six templates make 318 keys, all "0" but the two Active flags.
    add("Input",
        {"Input#Active", "Input#Port", "Input#Pin", "Input#Neg", "Input#Emulated", "Input#EmuKey"},
        numbers(0, 52), "0", {{"Input25Active", "1"}, {"Input28Active", "1"}});
    add("Output", {"Output#Active", "Output#Port", "Output#Pin", "Output#Neg"}, numbers(0, 29), "0",
        {{"Output1Active", "1"},
         {"Output1Port", "3"},
         {"Output1Pin", "2"},
         {"Output7Active", "1"},
         {"Output7Port", "3"},
         {"Output7Pin", "1"}});
    add("EncoderN",
        {"Encoder#Active", "Encoder#APort", "Encoder#APin", "Encoder#BPort", "Encoder#BPin"},
        numbers(0, 7), "0");
    // Encoder7Cal overrides the common "1.000000" with an empty value, the single empty value
    // OnlyEscapeAndOnlyEmptyValue allows.
    add("EncoderN", {"Encoder#Cal"}, numbers(0, 7), "1.000000", {{"Encoder7Cal", ""}});
    add("MPG", {"MPG#"}, {"1", "2"}, "0");
    add("MPG", {"VelPer#"}, numbers(1, 3), "5.");
    add("MPG", {"G20#"}, kAxes, "0.");
    add("MPG", {"Enc#"}, numbers(0, 3), "0.");
    add("MPG", {"M#Delay"}, {"7", "8"}, "0.");
    // A thousand DROs in the second bank, all "0." except OEMDRO2_745.
    add("UserMemory2", {"OEMDRO2_#"}, numbers(0, 999), "0.", {{"OEMDRO2_745", "99.53271"}});
    add("UserMemory2", {"OEMLED2_#"}, numbers(0, 999), "0");
    add("Auto", {"AutoType#", "AutoOn#", "AutoSlave#", "AutoStart#", "AutoEnd#"}, numbers(1, 4),
        "0");
    return fams;
}

// The table rows in their order of first appearance, named by one member each.
const char *const kFirstAppearance[] = {
    "BLState0",      "XStart",         "AAngular",    "JogInc0",      "XRefHome",
    "XAxisOn",       "Port1On",        "Activate1In", "Encoder0",     "OEMTrig1",
    "HomeX",         "LimitXMinus",    "OutActive1",  "Enable1",      "XDirPort",
    "Extern1Pin",    "Vel0",           "RefSpeed0",   "XNeg",         "XMax",
    "SoftRampX",     "AxisKeys0",      "OEM1",        "XRev",         "SigEmu0",
    "Encoder1PinA",  "Enc0Cal",        "MRU10",       "OEMDRO0",      "AtoX",
    "Dist0",         "XCLength",       "MPGVel0",     "SPEED1",       "M0SoftRamp",
    "AxisToMotor0",  "EncJogAxis1",    "XMapOn",      "Motor0Active", "Input0Active",
    "Output0Active", "Encoder0Active", "MPG1",        "OEMDRO2_0",    "AutoType1",
};

// No end pointer is checked, so text with no leading number, "<missing>" included, reads as 0.0;
// the later "greater than zero" and "not zero" checks therefore fail for such text.
double number(const std::string &text) { return std::strtod(text.c_str(), nullptr); }

// ---------------------------------------------------------------------------

TEST(ProfileFile, FormAsciiCrLfAndSize)
{
    REQUIRE_PROFILE();
    const std::string &b = profile().bytes;
    // Eight bytes fewer than the profile that saved an older plug-in's
    // numbers for DROs 1001 to 1004 and 1007 ("500." and the like).
    EXPECT_EQ(b.size(), 126570u);
    // lineCount comes from the reader, so this and the byte size together pin both the content and
    // the line structure.
    EXPECT_EQ(profile().doc.lineCount, 4112u);
    // "<profile>\r\n" is 11 bytes; any byte order mark, declaration or blank line before the root
    // makes the compare non-zero.
    EXPECT_EQ(b.compare(0, 11, "<profile>\r\n"), 0) << "no BOM or declaration before the root";
    // The size is asserted first so the last-12-bytes substr below cannot start before the buffer;
    // "</profile>\r\n" is exactly 12 bytes.
    ASSERT_GE(b.size(), 12u);
    EXPECT_EQ(b.substr(b.size() - 12), "</profile>\r\n");
    size_t high = 0;
    // Bytes are read as unsigned char, so those above 127 count as high rather than wrapping to
    // negative values.
    for (unsigned char c : b)
        high += c > 127;
    EXPECT_EQ(high, 0u) << "bytes above 127";
    // The empty value keeps its closing tag on the next line, both at two tabs.
    EXPECT_NE(b.find("\r\n\t\t<Encoder7Cal>\r\n\t\t</Encoder7Cal>\r\n"), std::string::npos);
}

TEST(ProfileFile, SectionsInOrderWithTheirCounts)
{
    REQUIRE_PROFILE();
    // The Preferences count must also equal the number of keys the singles and families account
    // for in SinglesInListedOrderAndEveryKeyAccountedFor.
    const std::pair<const char *, size_t> expected[] = {
        {"Preferences", 3944}, {"PlugIns", 4}, {"XYZDemoPlugin", 20}, {"GCodeVar", 101},
        {"VideoPlugIn", 9},    {"Control", 2}, {"RnRMotion", 10},     {"ModBus", 1},
    };
    const auto &sections = profile().doc.sections;
    ASSERT_EQ(sections.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(sections[i].name, expected[i].first);
        EXPECT_EQ(sections[i].entries.size(), expected[i].second) << sections[i].name;
        std::set<std::string> keys;
        for (const ProfileEntry &e : sections[i].entries) {
            // set::insert returns false in second for a key already seen, which flags repeats
            // within one section.
            EXPECT_TRUE(keys.insert(e.key).second)
                << "repeated " << e.key << " in " << sections[i].name;
            // Comparing two booleans makes the rule two-way: a slash must appear only in
            // XYZDemoPlugin keys beginning "Axis/", and every such key must have one.
            bool nested = e.key.find('/') != std::string::npos;
            EXPECT_EQ(nested, sections[i].name == "XYZDemoPlugin" && e.key.rfind("Axis/", 0) == 0)
                << e.key;
        }
    }
}

TEST(ProfileFile, OnlyEscapeAndOnlyEmptyValue)
{
    REQUIRE_PROFILE();
    std::vector<std::string> escaped, empty;
    for (const ProfileSection &s : profile().doc.sections)
        for (const ProfileEntry &e : s.entries) {
            // escaped is the reader's own flag, so this lists values written in escaped form in
            // the file, shown here decoded.
            if (e.escaped)
                escaped.push_back(e.key + "=" + e.value);
            if (e.value.empty())
                empty.push_back(e.key);
        }
    // Exactly these two entries, in file order; any other escaped value fails.
    EXPECT_EQ(escaped, (std::vector<std::string>{"LaserInit=>", "LaserCommand=>"}));
    EXPECT_EQ(empty, std::vector<std::string>{"Encoder7Cal"});
    // Neither entity appears anywhere in the raw bytes.
    EXPECT_EQ(profile().bytes.find("&lt;"), std::string::npos);
    EXPECT_EQ(profile().bytes.find("&amp;"), std::string::npos);
}

TEST(ProfileFile, NumbersInTheHostsForms)
{
    REQUIRE_PROFILE();
    // Plain integers, reals with a trailing point or decimals, or exponent
    // form with three exponent digits; never "1e5", ".5", "+1" or "1.0e+02".
    const std::regex numeric("[-+.0-9][-+.0-9e]*");
    // The first alternative takes "-12", "5." and "0.1"; the second takes exponent forms such as
    // "7.6e+003" and "1.e+002" (digits "1", point, no decimals, "e+002"). "1e5" counts as numeric
    // but fails both, since the exponent form needs a point and three digits.
    const std::regex allowed("-?[0-9]+(\\.[0-9]*)?|-?[0-9]+\\.[0-9]*e[-+][0-9]{3}");
    for (const ProfileSection &s : profile().doc.sections)
        for (const ProfileEntry &e : s.entries)
            if (std::regex_match(e.value, numeric)) {
                // Only values that look numeric are checked, so paths, names and "True"/"False"
                // pass through untouched.
                EXPECT_TRUE(std::regex_match(e.value, allowed))
                    << s.name << "/" << e.key << " = " << e.value;
            }
    // Switches: "True"/"False" only in the older plug-in's section.
    for (const ProfileSection &s : profile().doc.sections)
        for (const ProfileEntry &e : s.entries)
            if (e.value == "True" || e.value == "False") {
                // Any value spelled exactly "True" or "False" outside that section fails, naming
                // its key.
                EXPECT_EQ(s.name, "XYZDemoPlugin") << e.key;
            }
}

TEST(ProfilePreferences, SinglesInListedOrderAndEveryKeyAccountedFor)
{
    REQUIRE_PROFILE();
    const Index &ix = prefs();
    std::set<std::string> known;
    // Entry index of the previous single, so each single must come after the one listed before it.
    size_t last = 0;
    for (size_t i = 0; i < std::size(kSingles); ++i) {
        auto it = ix.pos.find(kSingles[i]);
        ASSERT_NE(it, ix.pos.end()) << kSingles[i];
        if (i > 0) {
            // Strictly greater, so the singles keep the table's order while family keys may sit
            // between them.
            EXPECT_GT(it->second, last) << kSingles[i] << " out of order";
        }
        last = it->second;
        known.insert(kSingles[i]);
    }
    // 298 singles; with the family keys they must reach the Preferences count below.
    EXPECT_EQ(std::size(kSingles), 298u);
    for (const Family &f : families())
        for (const auto &m : f.members)
            EXPECT_TRUE(known.insert(m.first).second) << "twice: " << m.first;
    // Every key listed here is found by the family loop or ASSERTed for the singles, no key is
    // listed twice, the count equals the section's 3944 unique keys, and the loop below rejects
    // any file key not listed; together the listed keys and the file's keys are the same set.
    EXPECT_EQ(known.size(), 3944u);
    for (const auto &kv : ix.pos)
        EXPECT_TRUE(known.count(kv.first)) << "unexpected key " << kv.first;
}

TEST(ProfilePreferences, FamilyValues)
{
    REQUIRE_PROFILE();
    for (const Family &f : families())
        for (const auto &m : f.members)
            if (m.second != "*") {
                // valueOf gives "<missing>" for an absent key, so a missing member fails here with
                // the family's name.
                EXPECT_EQ(valueOf(prefs(), m.first), m.second) << f.name;
            }
    for (int n = 1; n <= 10; ++n) {
        std::string path = valueOf(prefs(), "MRU" + std::to_string(n));
        // rfind from position 0 only matches at the start, so this checks that every recent-file
        // path begins with that folder.
        EXPECT_EQ(path.rfind("C:\\Mach3\\GCode\\", 0), 0u) << path;
    }
}

TEST(ProfilePreferences, OrderOfFamiliesRunsAndInterleaving)
{
    REQUIRE_PROFILE();
    const Index &ix = prefs();
    // Each family's first member in the file stands in table order.
    std::map<std::string, size_t> firstOf; // family name -> earliest position
    std::map<std::string, std::string> familyOfKey;
    for (const Family &f : families())
        for (const auto &m : f.members) {
            familyOfKey[m.first] = f.name;
            // An absent key gets SIZE_MAX, so it never becomes the earliest position while any
            // other member is present.
            size_t p = ix.pos.count(m.first) ? ix.pos.at(m.first) : SIZE_MAX;
            // Families named by several add calls merge here: the earliest member of any of their
            // rows counts.
            if (!firstOf.count(f.name) || p < firstOf[f.name])
                firstOf[f.name] = p;
        }
    size_t last = 0;
    for (const char *key : kFirstAppearance) {
        ASSERT_TRUE(familyOfKey.count(key)) << key;
        size_t first = firstOf[familyOfKey[key]];
        // first + 1 > last means first is at least last; last starts at 0, so the first family
        // passes anywhere. A family with no member in the file keeps SIZE_MAX, whose + 1 wraps to
        // 0, so its check fails.
        EXPECT_GT(first + 1, last) << "family of " << key << " appears before an earlier family";
        last = first;
    }
    // User memory: DRO n, LED n, DRO n+1, ... in both banks.
    for (const char *bank : {"", "2_"}) {
        // The unnamed bank has 256 pairs and the "2_" bank 1000; *bank is non-zero only for the
        // non-empty prefix.
        int count = *bank ? 1000 : 256;
        size_t start = ix.pos.at(std::string("OEMDRO") + bank + "0");
        for (int n = 0; n < count; ++n) {
            // Pairs alternate from OEMDRO0: DRO n at start + 2n and LED n at start + 2n + 1, e.g.
            // n = 3 gives start + 6 and start + 7.
            EXPECT_EQ(ix.pos.at(std::string("OEMDRO") + bank + std::to_string(n)), start + 2 * n);
            EXPECT_EQ(ix.pos.at(std::string("OEMLED") + bank + std::to_string(n)),
                      start + 2 * n + 1);
        }
    }
    // Recent files from MRU10 down.
    for (int n = 10; n > 1; --n)
        EXPECT_LT(ix.pos.at("MRU" + std::to_string(n)), ix.pos.at("MRU" + std::to_string(n - 1)));
    // Inputs and outputs in two runs: 0-35 and 0-15 mid-section, the rest near its end.
    double size = static_cast<double>(ix.pos.size());
    // The first input run (0 to 35) ends before the first output run starts.
    EXPECT_LT(ix.pos.at("Input35EmuKey"), ix.pos.at("Output0Active"));
    // Positions are divided by the section's key count, so these checks fix where each run falls
    // within the section rather than at exact indices.
    EXPECT_GT(ix.pos.at("Input0Active") / size, 0.25);
    EXPECT_LT(ix.pos.at("Output15Neg") / size, 0.75);
    EXPECT_GT(ix.pos.at("Input36Active") / size, 0.9);
    EXPECT_LT(ix.pos.at("Input52EmuKey"), ix.pos.at("Output16Active"));
    // The late input run begins after the first output run ends, with at least one other key
    // between them.
    EXPECT_GT(ix.pos.at("Input36Active"), ix.pos.at("Output15Neg") + 1);
    EXPECT_GT(ix.pos.at("Output16Active"), ix.pos.at("Output15Neg") + 1);
    // OEM1 to OEM15 in three runs, in number order.
    int runs = 0;
    for (int n = 1; n <= 15; ++n) {
        size_t p = ix.pos.at("OEM" + std::to_string(n));
        // A new run starts at OEM1 and wherever an OEM key is not directly after the previous one;
        // three runs mean two gaps.
        if (n == 1 || p != ix.pos.at("OEM" + std::to_string(n - 1)) + 1)
            ++runs;
        if (n > 1) {
            // Positions rise with the number, so runs are in number order even when keys sit
            // between them.
            EXPECT_GT(p, ix.pos.at("OEM" + std::to_string(n - 1)));
        }
    }
    EXPECT_EQ(runs, 3);
}

TEST(ProfilePreferences, TellingSinglesAndTorchSignals)
{
    REQUIRE_PROFILE();
    const std::pair<const char *, const char *> expected[] = {
        {"Profile", "Plasma"},
        {"Layout", "PLASMA Tubos y perfiles2.set"},
        {"Units", "0"},
        {"Configured", "1"},
        {"GPath", "C:\\Mach3\\GCode\\Cross.tap"},
        {"DefDir", "D:\\Mach3"},
        {"Editor", "C:\\WINNT\\NOTEPAD.EXE"},
        {"GExt", "*.tap"},
        {"INIT", "G80 M108"},
        {"DROPERSIST", "1"},
        {"PathMode", "2"},
        {"ThrottleFunc", "2"},
        {"LookAhead", "20"},
        {"WatchDog", "1"},
        {"HWSAFE", "1"},
        {"SoftLimit", "0"},
        {"PulseWidth", "1"},
        {"DirPulse", "1"},
        {"PWMBase", "5000"},
        {"PulseSpeed", "0"},
        {"JogSpeed", "50."},
        {"JogInc", "100."},
        {"JogSlide", "0.1"},
        {"AutoZero", "1"},
        {"DwellinMilli", "1"},
        {"IJMode", "1"},
        {"AutoScreens", "1"},
        {"FirstRun", "1"},
        {"Running", "1"},
        {"Converted", "1"},
        {"SpinCW", "7"},
        {"SpinCCW", "7"},
        {"Flood", "7"},
        {"Mist", "7"},
        {"SpindleControl", "0"},
        {"BaudRate", "9600"},
        {"ComPort", "1"},
        {"ModPort", "10"},
        {"AutoBaud", "19200"},
        {"RTSON", "1"},
        {"TIMEOUT", "100"},
        {"Hertz", "50"},
        {"Prot", "3"},
        {"ChargePin", "17"},
        {"ChargePort", "1"},
        {"Charge", "0"},
        {"ChargeAlwaysOn", "0"},
        {"EmergencyPort", "2"},
        {"EmergencyPin", "15"},
        {"EmergencyNeg", "1"},
        {"SecondsOn", "230778"},
        // torch height control
        {"THCOn", "1"},
        {"NoTHC", "0"},
        {"THCMax", "5."},
        {"THCMin", "-3."},
        {"THCSpeed", "20."},
        {"THC5", "0"},
        {"TORCHVON", "0"},
        {"TORCHVOLTS", "0"},
        {"TorchOff", "0"},
        {"PierceDelay", "1."},
        {"PlasmaHome", "0"},
        {"RaiseLower", "0"},
        {"InhibitDepth", "0."},
        {"ZINHPersist", "0"},
        {"DXFPlasma", "0"},
        {"DigitizeIn", "1"},
        // raise, lower, torch on and probe: port 2, inverted; probe shares the e-stop pin
        {"RaisePort", "2"},
        {"RaisePin", "12"},
        {"RaiseNeg", "1"},
        {"LowerPort", "2"},
        {"LowerPin", "13"},
        {"LowerNeg", "1"},
        {"TorchOnPort", "2"},
        {"TorchOnPin", "10"},
        {"TorchOnNeg", "1"},
        {"DigitizePort", "2"},
        {"DigitizePin", "15"},
        {"DigitizeNeg", "1"},
        {"Port2On", "0"},
        {"LaserInit", ">"},
        {"LaserCommand", ">"},
    };
    // Each value is compared as text, so "5." and "5" differ; the key name is printed on failure.
    for (const auto &kv : expected)
        EXPECT_EQ(valueOf(prefs(), kv.first), kv.second) << kv.first;
    // Colour components carry one decimal.
    for (const char *key :
         {"BB", "BR", "BG", "FB", "FR", "FG", "RB", "RR", "RG", "AB", "AR", "AG", "EG", "ER", "EB"})
        EXPECT_TRUE(std::regex_match(valueOf(prefs(), key), std::regex("[0-9]+\\.[0-9]"))) << key;
    // Personal values are neutral: no user folders anywhere.
    EXPECT_EQ(profile().bytes.find("Documents and Settings"), std::string::npos);
    // A backslash-Users-backslash path segment anywhere in the file fails the test.
    EXPECT_EQ(profile().bytes.find("\\Users\\"), std::string::npos);
}

TEST(ProfileUserMemory, SavedDrosAndLeds)
{
    REQUIRE_PROFILE();
    // DROs 1001 to 1004 and 1007 hold the plug-in's own defaults in its own
    // units (0.5 s, 7 mm, 90 %, 70 %, 10 %): the first frame sends them.
    const char *dros[] = {"0.",  "0.5",       "7.",  "90.",       "70.",
                          "30.", "191.89189", "10.", "126.33615", "87.4"};
    // The first ten unnamed-bank DROs, compared as text, so the trailing point of "0." and "7."
    // matters.
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(valueOf(prefs(), "OEMDRO" + std::to_string(n)), dros[n]) << n;
    for (int n = 0; n < 256; ++n) {
        // LEDs 0 to 10 except 6, and LED 50, are "1"; every other of the 256 is "0". Failures name
        // the LED as 1000 + n.
        bool on = (n <= 10 && n != 6) || n == 50;
        EXPECT_EQ(valueOf(prefs(), "OEMLED" + std::to_string(n)), on ? "1" : "0")
            << "LED " << 1000 + n;
    }
    // DROs 50 to 54 hold the first group of non-zero values the count below includes.
    const char *firstGroup[] = {"1.", "5000.", "1.2", "0.1", "30."};
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(valueOf(prefs(), "OEMDRO" + std::to_string(50 + n)), firstGroup[n]);

    // DROs 1050 to 1243: 148 non-zero values in groups of four or five that
    // start at a multiple of five; every other DRO entry is "0.".
    int nonZero = 0, lastNonZero = -1;
    // From DRO 10 onward only "0." or a non-zero value is allowed.
    for (int n = 10; n < 256; ++n) {
        std::string v = valueOf(prefs(), "OEMDRO" + std::to_string(n));
        if (v == "0.")
            continue;
        // A value other than "0." that still reads as zero, such as "0.0" or "0", fails here.
        EXPECT_NE(number(v), 0.0) << n << " = " << v;
        // Non-zero values may only sit between DRO 50 and DRO 243.
        EXPECT_TRUE(n >= 50 && n <= 243) << "DRO " << 1000 + n << " = " << v;
        ++nonZero;
        lastNonZero = n;
    }
    EXPECT_EQ(nonZero, 148);
    EXPECT_EQ(lastNonZero, 243);
    // Groups start at 50, 55, ... 240; len counts leading non-"0." values, up to five. E.g. 50 to
    // 53 set and 54 at "0." gives len 4 and passes; a lone value at 50 gives len 1 and fails.
    for (int start = 50; start <= 240; start += 5) {
        int len = 0;
        while (len < 5 && valueOf(prefs(), "OEMDRO" + std::to_string(start + len)) != "0.")
            ++len;
        // After the first "0." the rest of the group must be "0." too, so a group has no holes.
        for (int k = len; k < 5; ++k)
            EXPECT_EQ(valueOf(prefs(), "OEMDRO" + std::to_string(start + k)), "0.")
                << "gap inside group " << start;
        EXPECT_TRUE(len == 0 || len == 4 || len == 5) << "group at " << start << " has " << len;
    }
}

TEST(ProfileTies, OlderThcPluginSectionMatchesUserMemory)
{
    REQUIRE_PROFILE();
    Index xyz = indexOf("XYZDemoPlugin");
    const std::pair<const char *, const char *> table[] = {
        {"Dlg", "False"},       {"Axis/X", "True"},         {"Axis/Y", "True"},
        {"Axis/Z", "True"},     {"VSetPoint", "128.50467"}, {"StartDelay", "500"},
        {"IHS", "5500"},        {"VelTHC", "1000"},         {"VelProbe", "150"},
        {"ProbEn", "True"},     {"IHSEn", "True"},          {"StartEn", "True"},
        {"TransferEn", "True"}, {"ReadyEn", "True"},        {"THCEn", "True"},
        {"InvProbe", "True"},   {"InvReady", "True"},       {"InvProbeEn", "True"},
        {"InvDir", "True"},     {"THCCom", "COM10"},
    };
    const ProfileSection *s = section("XYZDemoPlugin");
    ASSERT_NE(s, nullptr);
    // Same count as the table and, below, the same order, so an added, removed or moved key fails.
    ASSERT_EQ(s->entries.size(), std::size(table));
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(s->entries[i].key, table[i].first);
        EXPECT_EQ(s->entries[i].value, table[i].second) << table[i].first;
    }
    // The older plug-in's section keeps its own numbers in its own units
    // (milliseconds, steps): they are its settings, not ours. DROs 1001 to
    // 1004 hold ours, so the two no longer agree there; the switch LEDs do.
    const std::pair<const char *, int> dros[] = {
        {"StartDelay", 1}, {"IHS", 2}, {"VelTHC", 3}, {"VelProbe", 4}};
    // Numbers, not text, must differ: e.g. IHS reads 5500 while OEMDRO2 reads 7, and VelTHC 1000
    // while OEMDRO3 reads 90.
    for (const auto &d : dros)
        EXPECT_NE(number(valueOf(xyz, d.first)),
                  number(valueOf(prefs(), "OEMDRO" + std::to_string(d.second))))
            << d.first;
    const std::pair<const char *, int> leds[] = {
        {"ProbEn", 0},   {"StartEn", 1},  {"TransferEn", 2}, {"THCEn", 5},
        {"InvProbe", 7}, {"InvReady", 8}, {"InvProbeEn", 9}, {"InvDir", 10}};
    // Each switch and its LED must agree, "True" with "1", anything else with "0"; e.g. ProbEn
    // "True" and LED 0 "1".
    for (const auto &l : leds)
        EXPECT_EQ(valueOf(xyz, l.first) == "True",
                  valueOf(prefs(), "OEMLED" + std::to_string(l.second)) == "1")
            << l.first;
}

TEST(ProfileTies, PluginEntriesAndTheLinkPluginsUserDrosAndLeds)
{
    REQUIRE_PROFILE();
    const ProfileSection *plugIns = section("PlugIns");
    ASSERT_NE(plugIns, nullptr);
    ASSERT_EQ(plugIns->entries.size(), 4u);
    EXPECT_EQ(plugIns->entries[0].key + "=" + plugIns->entries[0].value,
              "XYZDemo-Dalvo-v1.0.0.1=1");
    EXPECT_EQ(plugIns->entries[1].key + "=" + plugIns->entries[1].value, "SystemTest=1");
    // The third entry is present but off; only its key's version text is checked below.
    EXPECT_EQ(plugIns->entries[2].value, "0") << "the video plug-in is disabled";
    EXPECT_NE(plugIns->entries[2].key.find("v1.0"), std::string::npos) << plugIns->entries[2].key;
    EXPECT_EQ(plugIns->entries[3].key + "=" + plugIns->entries[3].value, "THC-Doranix-v1.0.0.1=1");
    // The link plug-in's own name has no entry.
    for (const ProfileEntry &e : plugIns->entries)
        EXPECT_NE(e.key, "THC-Doranix-V5.0.0.0");

    // Every user DRO and LED the link plug-in reads or writes, where the
    // interface map puts it, has its saved value here; those it reads for its
    // cfg/enable settings are usable ones.
    auto saved = [](UserIoKind kind, int n) {
        // Turns a user DRO or LED number into its index in the profile's OEMDRO or OEMLED keys by
        // subtracting firstUserNumber.
        return valueOf(prefs(), (kind == userDro ? "OEMDRO" : "OEMLED") +
                                    std::to_string(n - firstUserNumber));
    };
    for (const UserIoRow &r : userIoRows) {
        // Only rows passing values from the host to the THC are checked; the others are skipped.
        if (r.direction != hostToThc)
            continue;
        if (r.kind == userDro) {
            // A saved DRO must read as a number above zero; text that does not parse reads as 0
            // and fails.
            EXPECT_GT(number(saved(r.kind, r.number)), 0.0) << r.name;
        } else {
            // An enable LED the plug-in reads must be saved on, as exactly "1".
            EXPECT_EQ(saved(r.kind, r.number), "1") << r.name;
        }
    }
    // The arc-voltage DRO is checked on its own: its saved value is "0.".
    EXPECT_EQ(saved(userDro, droArcVoltage), "0.")
        << "DRO " << droArcVoltage << ", the arc voltage, starts at zero";

    // The screen layout named here is not the file the installer writes
    // (Windows compares names without case).
    std::string layout = valueOf(prefs(), "Layout");
    // THC_SCREENSET_NAME is a build-time macro naming the screen set the installer writes.
    std::string installed = THC_SCREENSET_NAME;
    // Both names are lowercased in place through pointers; casting to unsigned char keeps tolower
    // defined for bytes above 127.
    for (std::string *s : {&layout, &installed})
        for (char &c : *s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // After lowercasing, names that differ only in case count as equal and fail.
    EXPECT_NE(layout, installed);
}

TEST(ProfileSections, SmallSectionsHoldTheirValues)
{
    REQUIRE_PROFILE();
    const std::map<std::string, std::vector<std::pair<std::string, std::string>>> expected = {
        {"VideoPlugIn",
         {{"DROcolor", "1178909"},
          {"TOOLcolor", "255"},
          {"CROSScolor", "16777215"},
          {"ShowTool", "0"},
          {"ShowMousePos", "0"},
          {"ShowAxisPos", "0"},
          {"FlipAxis", "0"},
          {"ToolDia", "0.5"},
          {"ScaleFactor", "2.e-003"}}},
        {"Control", {{"Default", "1"}, {"Device", "RnRMotionControllerECO-V2.0"}}},
        {"RnRMotion",
         {{"HomePullOff", "0"},
          {"MultiStep", "0"},
          {"MPGDisable", "0"},
          {"RapidStop", "0"},
          {"PulseRates", "100"},
          {"XPullOff", "0.500"},
          {"YPullOff", "0.500"},
          {"ZPullOff", "0.500"},
          {"APullOff", "0.500"},
          {"SpindleRatio", "1.000"}}},
        {"ModBus", {{"OnOff", "0"}}},
    };
    for (const auto &sec : expected) {
        const ProfileSection *s = section(sec.first);
        ASSERT_NE(s, nullptr) << sec.first;
        std::vector<std::pair<std::string, std::string>> got;
        for (const ProfileEntry &e : s->entries)
            got.push_back({e.key, e.value});
        // The whole list is compared, so keys, values, their order and the entry count must all
        // match.
        EXPECT_EQ(got, sec.second) << sec.first;
    }
    const ProfileSection *g = section("GCodeVar");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->entries.size(), 101u);
    for (size_t i = 0; i < g->entries.size(); ++i) {
        // Keys run GVar500 to GVar600 in order, each "0.".
        EXPECT_EQ(g->entries[i].key, "GVar" + std::to_string(500 + i));
        EXPECT_EQ(g->entries[i].value, "0.");
    }
}

} // namespace
