// The Plasma machine profile in compact form: the single keys of Preferences,
// the order in which the host writes them together with its key families, the
// values that stand out from a family's common value, and the small sections.
// profilegen expands this into payloads/Plasma.xml.
#include "profile_model.h"

namespace {

// Single keys of Preferences, in file order; a line ends where a run of
// them ends in kSteps.
const Entry kSingles[] = {
    {"PulseSpeed", "0"}, {"Profile", "Plasma"}, {"JogMode", "0"}, {"SpinInc", "100."},
    {"BaudRate", "9600"}, {"ComPort", "1"}, {"AutoTool", "0"}, {"FeedMode", "0"},
    {"BacklashOn", "0"},
    {"PathMode", "2"}, {"ThrottleFunc", "2"}, {"JoyOn", "0"}, {"PWMBase", "5000"},
    {"JogSpeed", "50."}, {"m_SafeZ", "10."},
    {"JogInc", "100."}, {"JogSlide", "0.1"},
    {"THCMax", "5."}, {"THCMin", "-3."}, {"Layout", "PLASMA Tubos y perfiles2.set"},
    {"GPath", "C:\\Mach3\\GCode\\Cross.tap"},
    {"PWM", "0"}, {"SpindleControl", "0"}, {"DigitizeIn", "1"}, {"IndexPulse", "0"}, {"THCOn", "1"},
    {"LimitOverRide", "0"}, {"Charge", "0"}, {"TrigDigitize", "0"},
    {"RaisePin", "12"}, {"RaisePort", "2"}, {"LowerPin", "13"}, {"LowerPort", "2"},
    {"TorchOnPin", "10"}, {"TorchOnPort", "2"}, {"TorchOnNeg", "1"}, {"RaiseNeg", "1"},
    {"LowerNeg", "1"}, {"IndexPin", "10"}, {"IndexPort", "1"}, {"LimitOvPin", "10"},
    {"LimitOvPort", "1"}, {"EmergencyPin", "15"}, {"EmergencyPort", "2"}, {"DigitizePin", "15"},
    {"DigitizePort", "2"}, {"EmergencyNeg", "1"}, {"DigitizeNeg", "1"}, {"IndexNeg", "0"},
    {"LimitOvNeg", "0"},
    {"Configured", "1"},
    {"TrigDigitizeNeg", "0"}, {"TrigDigPin", "10"}, {"TrigDigPort", "1"}, {"ChargePin", "17"},
    {"ChargePort", "1"},
    {"PulseWidth", "1"}, {"DirPulse", "1"}, {"FullSpeed", "0"},
    {"AutoZero", "1"}, {"Units", "0"}, {"DROHotKey", "0"}, {"MDIHotKey", "0"}, {"GCodeHotKey", "0"},
    {"SpinCCW", "7"}, {"SpinCW", "7"}, {"Flood", "7"}, {"Mist", "7"}, {"SpinDelay", "1."},
    {"NoSpindle", "0"}, {"NoFlood", "0"},
    {"BB", "0.0"}, {"BR", "0.0"}, {"BG", "0.0"}, {"FB", "1.0"}, {"FR", "1.0"}, {"FG", "1.0"},
    {"RB", "0.0"}, {"RR", "1.0"}, {"RG", "0.0"}, {"AB", "0.0"}, {"AR", "0.0"}, {"AG", "1.0"},
    {"EG", "1.0"}, {"ER", "1.0"}, {"EB", "0.0"}, {"Compass", "1"},
    {"Editor", "C:\\WINNT\\NOTEPAD.EXE"}, {"Debounce", "0"}, {"IndexDebounce", "0"}, {"PWMin", "0"},
    {"DROPERSIST", "1"}, {"DwellinMilli", "1"}, {"SoftLimit", "0"}, {"IJMode", "1"},
    {"AutoSpindle", "0"}, {"ZINHPersist", "0"}, {"OVPersist", "0"}, {"SlavePrim", "0"},
    {"Slave", "0"}, {"NoPlunge", "0"}, {"PlungeLimit", "0."}, {"BlendFactor", "0."},
    {"DistanceMode", "0"},
    {"DXFDir", "C:\\Mach3\\GCode"}, {"DXFAsDrawn", "0"}, {"DXFLathe", "0"}, {"DXFOpto", "0"},
    {"DXFPlasma", "0"}, {"DXFClear", "5."}, {"DXFTol", "0.1"}, {"DXFTool0", "1"},
    {"DXFSpindle0", "0"}, {"DXFDepth0", "0."}, {"DXFPlunge0", "100."}, {"DXFFeed0", "1000."},
    {"LaserMode", "0"}, {"INIT", "G80 M108"}, {"InitAllResets", "0"}, {"DXFReturn", "0"},
    {"NoTHC", "0"}, {"FirstRun", "1"},
    {"GeckoMode", "0"}, {"USBINPUTS", "0"}, {"USBOUTPUTS", "0"}, {"OriginSphere", "1"},
    {"m_3dCompass", "1"},
    {"Boundries", "1"}, {"ToolPosition", "1"}, {"AParallel", "0"}, {"G73PullBack", "1."},
    {"InhibitDepth", "0."}, {"THCSpeed", "20."}, {"AutoScreens", "1"}, {"Formular", "0"},
    {"JogVelocity", "0"}, {"SecondsOn", "230778"}, {"SerialType", "0"}, {"SpinAverage", "0"},
    {"Dig4Axis", "0"}, {"DigLetter", "0"}, {"CutType", "0"}, {"InfeedType", "0"},
    {"LastWizard", "0"}, {"Z25D", "0"},
    {"ModBus", "0"}, {"ChargeAlwaysOn", "0"}, {"ToolFlip", "0"}, {"SpinActual", "0"},
    {"SpinDelayCW", "0."}, {"SpinDelayCCW", "0."}, {"SpinDownCW", "0."}, {"SpinDownCCW", "0."},
    {"StockSize", "0"}, {"ShowSolid", "0"}, {"RapidFeed", "0"}, {"MatRed", "0.5"},
    {"MatGreen", "0.5"}, {"MatBlue", "0.5"}, {"SpinP", "0.25"}, {"SpinI", "1."}, {"SpinD", "0.3"},
    {"SpinClosed", "0"},
    {"MinPerPass", "0."}, {"PULLEY", "1"}, {"FeedInc", "0."}, {"DepthLastPass", "0."},
    {"InFeed", "0."}, {"Spring", "0"}, {"MinDepth", "0."}, {"XClear", "0."}, {"ZClear", "0."},
    {"CutDepth", "0."}, {"Chamfer", "0."}, {"DepthFirstPass", "0."}, {"MaxNC10", "0"},
    {"OffPersist", "0"}, {"Diameter", "0"}, {"OffDialogs", "0"}, {"G54Back", "0"},
    {"GougeCheck", "0"}, {"JogActive", "0"}, {"SlowMode", "0"}, {"JogPersist", "0"},
    {"ToolRotations", "0"}, {"JogMode2", "0"}, {"TaperRatio", "0."}, {"TangentalControl", "0"},
    {"CVFeedOn", "0"}, {"CVFeedRate", "0."}, {"LiftLevel", "0."}, {"LiftAngle", "0."},
    {"LaserStandby", "0"}, {"RaiseLower", "0"}, {"OEMDUAL", "0"}, {"IncBuffer", "0"}, {"Tool", "0"},
    {"RapidOverRide", "0"}, {"ListKey", "0"}, {"Port2Input", "0"}, {"MaxCL", "0"},
    {"DefDir", "D:\\Mach3"}, {"NewPath", "0"}, {"SafeZStop", "0"}, {"SafeZType", "0"},
    {"UseDiam", "0"},
    {"ToolLines", "0"}, {"NURBS", "0"}, {"ToolPersist", "0"}, {"KeepRef", "0"}, {"TurnRevArc", "0"},
    {"TORCHVON", "0"}, {"TORCHVOLTS", "0"}, {"HWSAFE", "1"}, {"ShortRot", "0"}, {"LookAhead", "20"},
    {"WatchDog", "1"}, {"Plane", "0"}, {"HotKeysPersist", "0"}, {"HoldInput1", "0"}, {"M3s", "0"},
    {"HiRes", "0"}, {"UseCR", "0"}, {"DelinChar", "0"},
    {"PlasmaHome", "0"}, {"Rot360", "0"}, {"Homann", "0"}, {"UseSLS", "0"}, {"UDP", "0"},
    {"DROFont", "0"}, {"LabelFont", "0"}, {"CodeFont", "0"}, {"OverMode2", "0"}, {"BitPack1", "0"},
    {"BitPack1Reg", "0"}, {"BitPackOut", "0"}, {"BitPackOutReg", "0"}, {"LaserPort", "1"},
    {"LaserBaud", "9600"}, {"LaserStops", "0"}, {"LaserData", "8"}, {"LaserInit", ">"},
    {"LaserCommand", ">"}, {"MacroPump", "0"}, {"PierceDelay", "1."}, {"VelMode", "0"},
    {"TouchX", "0."}, {"MPGFeed", "0"}, {"ModSpindleCal", "1."}, {"ModSpindleOn", "0"},
    {"ModSpindleReg", "0"}, {"ShuttleAccel", "1."}, {"Flash", "0"}, {"ImmediateOff", "0"},
    {"UseSafeZ", "0"}, {"AdvancedComp", "0"}, {"TorchOff", "0"}, {"PanelOut", "0"},
    {"nModBusReg", "0"}, {"ModBusRegOn", "0"}, {"Sherline", "0"}, {"ToolPost", "0"},
    {"ToolPostOffset", "0."}, {"FrontRear", "0"}, {"ByPassFeed", "0"}, {"Converted", "1"},
    {"CVUseAngle", "0"}, {"CVDegrees", "0."}, {"M30SpinOff", "0"},
    {"AutoCalcs", "0"}, {"Boxed", "0"}, {"ButtonFont", "0"}, {"OVSpinInc", "0"}, {"Syskey1", "0"},
    {"Running", "1"}, {"LastUser", "Operador"}, {"M9After", "0"}, {"DwellTrigger", "0"},
    {"IgnoreMacros", "0"}, {"ZBar", "0"}, {"ROTSOFT", "0"}, {"PROBETLO", "0"}, {"SlaveHome", "0"},
    {"LockFROs", "0"}, {"JogHeat", "0"}, {"KeyClick", "0"}, {"THC5", "0"},
    {"GExt", "*.tap"}, {"Serial", "0"}, {"SerialServo", "0"}, {"ModPlug", "0"}, {"TCPMODBUS", "0"},
    {"ModPort", "10"}, {"AutoBaud", "19200"}, {"RTSON", "1"}, {"TIMEOUT", "100"}, {"Hertz", "50"},
    {"Prot", "3"},
};

// The six axis letters as a member list for the families below; string literal concatenation turns
// AXES " SP" into one list of seven members with the spindle last. The first step names
// BacklashOn, so buildPreferences copies kSingles from PulseSpeed through BacklashOn, nine keys.
// The next step expands "0-5" with BLState# into BLState0=1 and BLState1 to BLState5=0, because a
// family's last value repeats for the members its list does not reach. In the same way, {AXES,
// false, {"#Start"}, ...} gives XStart=320, YStart=300 and ZStart=-333, and AStart, BStart and
// CStart are 0.
#define AXES "X Y Z A B C"

// The Preferences order. Families appear in the order the host first writes
// them; Input/Output and OEM come in several runs.
const Step kSteps[] = {
    {"BacklashOn", {}},
    {nullptr, {"0-5", false, {"BLState#"}, {"1 0"}}},
    {"m_SafeZ", {}},
    {nullptr, {AXES, false, {"#Start"}, {"320 300 -333 0"}}},
    {nullptr, {"A B C", false, {"#Angular"}, {"0"}}},
    {nullptr, {"A B C", false, {"Radius#"}, {"0."}}},
    {nullptr, {"X Y A", false, {"Laser#Grid"}, {"0."}}},
    {"JogSlide", {}},
    {nullptr, {"0-9", false, {"JogInc#"}, {"100. 10. 1. 0.1 100. 10. 1. 100. 10. 1."}}},
    {"GPath", {}},
    {nullptr, {AXES, false, {"#RefHome"}, {"0"}}},
    {nullptr, {AXES, false, {"#AxisOn"}, {"1 1 1 0"}}},
    {"TrigDigitize", {}},
    // Port 1 at the usual LPT1 address; port 2 configured but switched off.
    {nullptr, {"1 2", false, {"Port#On", "Port#Add"}, {"1 0", "888 49152"}}},
    {"LimitOvNeg", {}},
    {nullptr, {"1-4", true, {"Activate#In", "Active#Pin", "Active#Port", "Activate#Neg"},
               {"1 0", "11 10", "2 1", "1 0"}}},
    {"Configured", {}},
    {nullptr, {"0-6", false, {"Encoder#"}, {"0"}}},
    {"ChargePort", {}},
    {nullptr, {"1-3", true, {"OEMTrig#", "OEMTrigger#Pin", "OEMTrigger#Port", "OEMTrigger#Neg"},
               {"0", "10", "1", "0"}}},
    {nullptr, {AXES, true, {"Home#", "Home#Pin", "Home#Port", "Home#Neg"},
               {"0", "12 10", "1 1 2 1", "0"}}},
    {nullptr, {"XMinus XPlus YMinus YPlus ZMinus ZPlus AMinus APlus BMinus BPlus CMinus CPlus",
               true, {"Limit#", "Limit#Pin", "Limit#Port", "Limit#Neg"},
               {"0", "11 0 12 0 0 13 0", "1", "0"}}},
    {nullptr, {"1-3", false, {"OutActive#"}, {"1"}}},
    {nullptr, {"1-6", true, {"Enable#", "Enable#Pin", "Enable#Port", "Enable#Neg"},
               {"1 0", "2 0", "2 0", "1 0"}}},
    {nullptr, {AXES " SP", true, {"#DirPort", "#DirPin", "#StepPort", "#StepPin", "#DirNeg", "#StepNeg"},
               {"1 1 1 1 0", "3 5 7 8 0", "1 1 1 1 0", "2 4 6 9 0", "0", "0"}}},
    {nullptr, {"1-3", true, {"Extern#Pin", "Extern#Port", "Extern#Neg"}, {"1 14 16", "2 1", "0 1"}}},
    {"FullSpeed", {}},
    // Motor tuning: X, Y, Z and the spindle (motor 6); motors 3 to 5 are unused.
    {nullptr, {"0 1 2 6", true, {"Vel#", "Acc#", "Steps#"},
               {"18.33 20. 8.333 1685", "400. 500. 143. 2462.5", "250. 250. 1000. 10."}}},
    {nullptr, {"0-5", false, {"RefSpeed#"}, {"20 20 100 20"}}},
    {nullptr, {AXES, false, {"#Neg"}, {"0 0 1 0"}}},
    {nullptr, {"X Y Z", false, {"#Max", "#Min"}, {"1300. 2250. 50.", "0."}}},
    {nullptr, {"X Y Z", false, {"SoftRamp#"}, {"1."}}},
    {"GCodeHotKey", {}},
    // Jog keys: right, left, up, down, page up, page down; 999 is no key.
    {nullptr, {"0-11", false, {"AxisKeys#"}, {"39 37 38 40 33 34 999"}}},
    {nullptr, {"1-5", false, {"OEM#"}, {"-1"}}},
    {"NoFlood", {}},
    {nullptr, {AXES, false, {"#Rev"}, {"0 1 0"}}},
    {"DistanceMode", {}},
    {nullptr, {"0-31 !22 !23 !25", true, {"SigEmu#", "SigEmuKey#"}, {"0", "0"}}},
    {nullptr, {"6-10", false, {"OEM#"}, {"-1"}}},
    {"DXFFeed0", {}},
    {nullptr, {"1-3", true, {"Encoder#PinA", "Encoder#PortA", "Encoder#PinB", "Encoder#PortB"},
               {"0", "0", "0", "0"}}},
    {nullptr, {"0-2", false, {"Enc#Cal"}, {"1."}}},
    {"FirstRun", {}},
    // Recent files, oldest first.
    {nullptr, {"10-1", false, {"MRU#"},
               {"C:\\Mach3\\GCode\\Pedidos\\2024\\P0412\\Escuadra_refuerzo_50x50_e3.tap "
                "C:\\Mach3\\GCode\\Pedidos\\2024\\P0415\\Cartela_triangular_8mm.tap "
                "C:\\Mach3\\GCode\\Pedidos\\2024\\P0415\\Brida_DN100_PN16_e10.tap "
                "C:\\Mach3\\GCode\\Pedidos\\2024\\P0418\\Tubo_40x40x2_corte_inglete_45.tap "
                "C:\\Mach3\\GCode\\Pedidos\\2024\\P0421\\Placa_base_300x300_e12.tap "
                "C:\\Mach3\\GCode\\Pedidos\\2024\\P0421\\Perfil_UPN80_taladros.tap "
                "C:\\Mach3\\GCode\\Pedidos\\2024\\P0423\\Soporte_motor_bomba_e6.tap "
                "C:\\Mach3\\GCode\\Pedidos\\2024\\P0426\\Chapa_3mm_anidado_hoja_02.tap "
                "C:\\Mach3\\GCode\\Pedidos\\2024\\P0426\\Tubo_60x40x3_boca_pez.tap "
                "C:\\Mach3\\GCode\\Pedidos\\2024\\P0430\\Pruebas\\Prueba_corte_acero_6mm_45A_velocidad.tap"}}},
    // Saved user DROs and LEDs 1000 + n; their values are patched below.
    {nullptr, {"0-255", true, {"OEMDRO#", "OEMLED#"}, {"0.", "0"}}},
    {"m_3dCompass", {}},
    {nullptr, {"X Y Z", false, {"Ato#"}, {"0."}}},
    {nullptr, {"0-5", false, {"Dist#", "Formula#"}, {"7.6e+003 8.2e+003 1.8e+002 0.", "x y z a b c"}}},
    {"Formular", {}},
    {nullptr, {"X Y Z", false, {"#CLength"}, {"1.2e+003"}}},
    {nullptr, {"0-6", false, {"MPGVel#"}, {"1.e+002"}}},
    {"Z25D", {}},
    {nullptr, {"1-25", false, {"SPEED#", "LSPEED#", "SPINREV#", "SPINRATIO#"},
               {"1000 2000 80000 50000 25000", "0", "0", "1."}}},
    {"SpinClosed", {}},
    {nullptr, {"0-5", true, {"M#SoftRamp", "M#Max", "M#Min", "M#Neg", "M#AutoZero", "M#RefHome"},
               {"1.", "100.", "-100.", "0", "1", "0"}}},
    {nullptr, {"0-6", false, {"M#Rev"}, {"0"}}},
    {nullptr, {"0-6", false, {"AxisToMotor#"}, {"0 1 2 3 4 5 6"}}},
    {nullptr, {"1-3", false, {"EncJogAxis#"}, {"0 2 2"}}},
    {nullptr, {"X Y Z", false, {"#MapOn"}, {"0"}}},
    {nullptr, {"11-15", false, {"OEM#"}, {"-1"}}},
    {"TangentalControl", {}},
    {nullptr, {"0-6", true, {"Motor#Active", "Motor#DirNeg", "Motor#DirPort", "Motor#DirPin",
                             "Motor#StepNeg", "Motor#StepPort", "Motor#StepPin"},
               {"1 1 1 0", "1 1 1 0", "1 1 1 0", "3 5 7 0", "0", "1 1 1 0", "2 4 6 0"}}},
    {nullptr, {"0-35", true, {"Input#Active", "Input#Port", "Input#Pin", "Input#Neg", "Input#Emulated",
                              "Input#EmuKey"},
               {"0", "0", "0", "0", "0", "0"}}},
    {nullptr, {"0-15", true, {"Output#Active", "Output#Port", "Output#Pin", "Output#Neg"},
               {"0", "0", "0", "0"}}},
    {"UseDiam", {}},
    {nullptr, {"0-7", true, {"Encoder#Active", "Encoder#APort", "Encoder#APin", "Encoder#BPort",
                             "Encoder#BPin", "Encoder#Cal"},
               {"0", "0", "0", "0", "0", "1.000000"}}},
    {nullptr, {"1 2", false, {"MPG#"}, {"0"}}},
    {nullptr, {"1-3", false, {"VelPer#"}, {"5."}}},
    {nullptr, {AXES, false, {"G20#"}, {"0."}}},
    {nullptr, {"0-3", false, {"Enc#"}, {"0."}}},
    {nullptr, {"7 8", false, {"M#Delay"}, {"0."}}},
    {"DelinChar", {}},
    {nullptr, {"0-999", true, {"OEMDRO2_#", "OEMLED2_#"}, {"0.", "0"}}},
    {"M30SpinOff", {}},
    {nullptr, {"1-4", true, {"AutoType#", "AutoOn#", "AutoSlave#", "AutoStart#", "AutoEnd#"},
               {"0", "0", "0", "0", "0"}}},
    {"THC5", {}},
    {nullptr, {"36-52", true, {"Input#Active", "Input#Port", "Input#Pin", "Input#Neg", "Input#Emulated",
                               "Input#EmuKey"},
               {"0", "0", "0", "0", "0", "0"}}},
    {nullptr, {"16-29", true, {"Output#Active", "Output#Port", "Output#Pin", "Output#Neg"},
               {"0", "0", "0", "0"}}},
    {"Prot", {}},
};

// Applied after every Preferences key is built, and only to Preferences. A key without '#' names
// one item and takes the whole string, so "Encoder7Cal" gets an empty value and the number after
// the key is not read. A key with '#' fills consecutive members from that number: {"SigEmuKey#",
// 6, "85 89 90"} sets SigEmuKey6, 7 and 8. Each key may be patched once and must exist;
// SigEmuKey22 is excluded from its family, so a patch reaching it would fail. An aluminium row
// sets four DROs, so OEMDRO189 keeps the family's "0.".
const Patch kPatches[] = {
    // Emulated signals: key codes for the emulated inputs; signal 8 emulated.
    {"SigEmu8", 0, "1"},
    {"SigEmuKey#", 6, "85 89 90"},
    {"SigEmuKey#", 26, "123 33 34"},
    // The THC values (DROs 1000 to 1009) and switches (LEDs 1000 to 1010).
    {"OEMDRO#", 0, "0. 500. 5500. 1000. 150. 30. 191.89189 912. 126.33615 87.4"},
    {"OEMLED#", 0, "1 1 1 1 1 1 0 1 1 1 1"},
    {"OEMLED50", 0, "1"},
    // Cut chart kept in DROs 1050 and up, one row per thickness: mild steel
    // and stainless (thickness, feed, cut height, pierce delay, current) ...
    {"OEMDRO#", 50, "1. 5000. 1.2 0.1 30."},
    {"OEMDRO#", 55, "1.5 4200. 1.3 0.2 30."},
    {"OEMDRO#", 60, "2. 3600. 1.5 0.3 40."},
    {"OEMDRO#", 65, "3. 2800. 1.5 0.4 45."},
    {"OEMDRO#", 70, "4. 2200. 1.5 0.5 45."},
    {"OEMDRO#", 75, "5. 1800. 1.8 0.6 60."},
    {"OEMDRO#", 80, "6. 1500. 1.8 0.7 60."},
    {"OEMDRO#", 85, "8. 1100. 2. 0.9 80."},
    {"OEMDRO#", 90, "10. 850. 2. 1.2 80."},
    {"OEMDRO#", 95, "12. 650. 2.5 1.5 100."},
    {"OEMDRO#", 110, "1. 4500. 1.2 0.1 30."},
    {"OEMDRO#", 115, "1.5 3800. 1.3 0.2 30."},
    {"OEMDRO#", 120, "2. 3200. 1.5 0.3 40."},
    {"OEMDRO#", 125, "3. 2400. 1.5 0.4 45."},
    {"OEMDRO#", 130, "4. 1900. 1.5 0.5 45."},
    {"OEMDRO#", 135, "5. 1500. 1.8 0.6 60."},
    {"OEMDRO#", 140, "6. 1200. 1.8 0.7 60."},
    {"OEMDRO#", 145, "8. 900. 2. 1. 80."},
    {"OEMDRO#", 150, "10. 700. 2. 1.3 80."},
    {"OEMDRO#", 155, "12. 550. 2.5 1.6 100."},
    // ... and aluminium at full current (thickness, feed, cut height, pierce delay).
    {"OEMDRO#", 185, "1. 6000. 1.5 0.1"},
    {"OEMDRO#", 190, "1.5 5200. 1.5 0.1"},
    {"OEMDRO#", 195, "2. 4500. 1.5 0.2"},
    {"OEMDRO#", 200, "3. 3500. 1.8 0.3"},
    {"OEMDRO#", 205, "4. 2800. 1.8 0.4"},
    {"OEMDRO#", 210, "5. 2200. 2. 0.5"},
    {"OEMDRO#", 215, "6. 1800. 2. 0.6"},
    {"OEMDRO#", 220, "8. 1300. 2.2 0.8"},
    {"OEMDRO#", 225, "10. 1000. 2.5 1."},
    {"OEMDRO#", 230, "12. 800. 2.5 1.2"},
    {"OEMDRO#", 235, "15. 600. 3. 1.5"},
    {"OEMDRO#", 240, "20. 400. 3. 2."},
    {"OEMDRO2_745", 0, "99.53271"},
    // Inputs in use, and the two outputs wired on port 3.
    {"Input25Active", 0, "1"},
    {"Input28Active", 0, "1"},
    {"Output1Active", 0, "1"},
    {"Output1Port", 0, "3"},
    {"Output1Pin", 0, "2"},
    {"Output7Active", 0, "1"},
    {"Output7Port", 0, "3"},
    {"Output7Pin", 0, "1"},
    // The eighth encoder has no calibration saved.
    {"Encoder7Cal", 0, ""},
};

// Copied into the PlugIns section in table order, and each key may appear at most once per
// section. Keys may hold '-' and '.' after a leading letter, as validName allows, so these names
// need no change. In the next table, a key with '/' such as "Axis/X" is written as an X element
// inside an Axis element. The three Axis keys are adjacent, so they share one Axis element, and
// writeProfile would refuse an Axis group opened again later in the same section.
const Entry kPlugIns[] = {
    {"XYZDemo-Dalvo-v1.0.0.1", "1"},
    {"SystemTest", "1"},
    {"VideoWindow-v1.0", "0"},
    {"THC-Doranix-v1.0.0.1", "1"},
};

// Settings of the older THC plug-in; DROs 1001 to 1004 and LEDs 1000 to 1010
// above carry the same values.
const Entry kXYZDemoPlugin[] = {
    {"Dlg", "False"},
    {"Axis/X", "True"},
    {"Axis/Y", "True"},
    {"Axis/Z", "True"},
    {"VSetPoint", "128.50467"},
    {"StartDelay", "500"},
    {"IHS", "5500"},
    {"VelTHC", "1000"},
    {"VelProbe", "150"},
    {"ProbEn", "True"},
    {"IHSEn", "True"},
    {"StartEn", "True"},
    {"TransferEn", "True"},
    {"ReadyEn", "True"},
    {"THCEn", "True"},
    {"InvProbe", "True"},
    {"InvReady", "True"},
    {"InvProbeEn", "True"},
    {"InvDir", "True"},
    {"THCCom", "COM10"},
};

// The GCodeVar section holds only this family. The range "500-600" counts both ends, giving 101
// keys GVar500 to GVar600, and each gets "0." because the one value in the list repeats for every
// member. With a single key, byMember makes no difference to the order. Repeats are checked only
// within a section, so these names could match keys of Preferences without error.
const Family kGCodeVars = {"500-600", false, {"GVar#"}, {"0."}};

// Values stay the exact text the profile carries, "2.e-003" included; nothing here is parsed as a
// number. profilegen --check compares bytes, so writing a value in another notation would make the
// checked file differ. Key names are kept as written and are only tested with validName.
const Entry kVideoPlugIn[] = {
    {"DROcolor", "1178909"},
    {"TOOLcolor", "255"},
    {"CROSScolor", "16777215"},
    {"ShowTool", "0"},
    {"ShowMousePos", "0"},
    {"ShowAxisPos", "0"},
    {"FlipAxis", "0"},
    {"ToolDia", "0.5"},
    {"ScaleFactor", "2.e-003"},
};

// The external motion controller that drives the table, and its settings.
const Entry kControl[] = {
    {"Default", "1"},
    {"Device", "RnRMotionControllerECO-V2.0"},
};

// Written in this order, because writeProfile emits a section's items as they come and never sorts
// them. Reordering this table reorders the output, and --check then reports the first line that
// moved. Values such as "0.500" keep their three decimals for the same reason.
const Entry kRnRMotion[] = {
    {"HomePullOff", "0"},
    {"MultiStep", "0"},
    {"MPGDisable", "0"},
    {"RapidStop", "0"},
    {"PulseRates", "100"},
    {"XPullOff", "0.500"},
    {"YPullOff", "0.500"},
    {"ZPullOff", "0.500"},
    {"APullOff", "0.500"},
    {"SpindleRatio", "1.000"},
};

// A one-entry section. Its family pointer is null, so buildProfile copies the entry and moves on;
// the written text is an opening tag, the OnOff line and a closing tag, each ending in CRLF.
const Entry kModBus[] = {
    {"OnOff", "0"},
};

// Takes the element count from the array type at compile time, so adding a row to an Entry table
// updates its count with no further edit. It accepts only arrays of Entry, so kSections and the
// tables in kPlasma are counted by sizeof division instead, which gives the same number for an
// array.
template <size_t N>
constexpr size_t countOf(const Entry (&)[N]) { return N; }

// Written after Preferences, in this order; writeProfile fails on a name that is repeated or that
// validName refuses. buildProfile writes a section's entries first and its family's items after
// them, so a section may have entries, a family or both. GCodeVar has only a family, and its null
// entry pointer is never read because its count is 0. Keys are checked for repeats per section,
// entries and family items together.
const Section kSections[] = {
    {"PlugIns", kPlugIns, countOf(kPlugIns), nullptr},
    {"XYZDemoPlugin", kXYZDemoPlugin, countOf(kXYZDemoPlugin), nullptr},
    {"GCodeVar", nullptr, 0, &kGCodeVars},
    {"VideoPlugIn", kVideoPlugIn, countOf(kVideoPlugIn), nullptr},
    {"Control", kControl, countOf(kControl), nullptr},
    {"RnRMotion", kRnRMotion, countOf(kRnRMotion), nullptr},
    {"ModBus", kModBus, countOf(kModBus), nullptr},
};

// The four tables with their lengths. Nothing is checked when this is built; buildPreferences
// checks it while expanding. Each step's key must come later in kSingles than the previous step's
// key, and every single must fall inside some run, so the last run has to end on Prot. Every patch
// must also name an existing key exactly once. On any failure profilegen prints the message and
// writes nothing.
const ProfileDescription kPlasma = {
    kSingles, sizeof kSingles / sizeof kSingles[0],
    kSteps, sizeof kSteps / sizeof kSteps[0],
    kPatches, sizeof kPatches / sizeof kPatches[0],
    kSections, sizeof kSections / sizeof kSections[0],
};

}  // namespace

// Returns the namespace-scope constant by reference, so the tables live for the whole run.
// Everything else in this file sits in the anonymous namespace, so this is the file's only way in
// to the description.
const ProfileDescription& plasmaProfile() { return kPlasma; }
