// The plug-in's 21 entry points with the signatures the host calls, empty,
// built once per calling convention (EXPORT_CONV). Linked with the shipped
// .def file, both builds export the same plain names, so only the code can
// tell them apart: the convention check must pass the __cdecl build and
// catch the __stdcall one.
#ifndef EXPORT_CONV
#define EXPORT_CONV __cdecl
#endif

extern "C" {
typedef void (*AnyFn)();
volatile int sink; // keeps the bodies from being folded into one

void EXPORT_CONV SetDoButton(AnyFn f) { sink = f != nullptr; }
void EXPORT_CONV SetGetMenuRange(AnyFn f) { sink = f != nullptr; }
void EXPORT_CONV SetGetDRO(AnyFn f) { sink = f != nullptr; }
void EXPORT_CONV SetSetDRO(AnyFn f) { sink = f != nullptr; }
void EXPORT_CONV SetGetLED(AnyFn f) { sink = f != nullptr; }
void EXPORT_CONV SetSetLED(AnyFn f) { sink = f != nullptr; }
void EXPORT_CONV SetCode(AnyFn f) { sink = f != nullptr; }
int EXPORT_CONV InitControl() { return 1; }
const char *EXPORT_CONV SetProName(const char *name) { return name; }
void EXPORT_CONV PostInitControl() { sink = 2; }
void EXPORT_CONV Config() { sink = 3; }
void EXPORT_CONV Notify(int id) { sink = id; }
void EXPORT_CONV Update() { sink = 4; }
void EXPORT_CONV StopPlug() { sink = 5; }
void EXPORT_CONV JogOn(short axis, short dir, double speed) { sink = axis + dir + (int) speed; }
void EXPORT_CONV JogOff(short axis) { sink = axis; }
void EXPORT_CONV Purge(short flags) { sink = flags; }
void EXPORT_CONV Home(short axis) { sink = axis; }
void EXPORT_CONV DoDwell(double time) { sink = (int) time; }
void EXPORT_CONV Probe() { sink = 6; }
void EXPORT_CONV Reset() { sink = 7; }
}
