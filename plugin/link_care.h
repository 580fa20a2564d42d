// The link's care, off unless the settings file asks for it: AutoConectar=1
// opens the remembered port (Puerto) once the host has started the plug-in
// and tries a link that closed by itself again about once a second until it
// opens or the operator presses Desconectar; SinDatos=<seconds> shows a THC
// that stopped talking, or a link that stayed gone that long. link_care.cpp
// owns its state and opens the link only through serial.cpp. Update only
// starts an attempt: the port is opened on the one thread of a pool of the
// plug-in's own, so that a slow open never holds the host.
#pragma once
#include "bounds.h"
#include "host.h"
#include "link_facts.h"

#include <cstddef>

// The care's settings as loaded (SetProName, after the settings).
void loadLinkCareSettings();
// The remembered port to the settings file, only with AutoConectar=1 (StopPlug).
void saveLinkCareSettings();
// The host has started the plug-in (PostInitControl): the next Update may open.
void linkCareHostStarted();
// Update's first step: an attempt on the port at start, or when one is due.
void linkCareBeforeUpdate();
// Update's last step, with the link as the Update leaves it: a link that
// closed by itself in it, and a silence of the THC or the link (its arc
// voltage DRO set to 0 once, through setDro).
void linkCareAfterUpdate(SetDROFn setDro, const LinkFacts &link);
// A complete line came from the THC.
void linkCareLineCame();
// The operator pressed Conectar: any retrying ends and an attempt in flight
// is waited for (a bounded time), so the port is free for the operator's
// open. Called before the link is opened, so that an Update in between does
// not take the close for a drop. Returns whether the care kept the link
// wanted, for linkCareConnectFailed.
bool linkCareOperatorConnects();
// The operator's Conectar opened `port` as connection number `connection`:
// remembered, and with AutoConectar=1 kept open from now on.
void linkCareConnected(const char *port, unsigned long connection);
// The operator's Conectar opened nothing: a link the care kept wanted
// (`wasWanted`) is tried again as before, about a second from now.
void linkCareConnectFailed(bool wasWanted);
// The operator pressed Desconectar: the retrying ends for good, as for
// Conectar, before the link is closed.
void linkCareDisconnecting();
// The plug-in stops or is unloaded: the retrying ends, before the link closes.
void linkCareStop(bool unloading);

// What the care has to say on the status line.
struct CareView {
    int retrying = 0;             // the link closed by itself and is tried again
    char port[portNameSize] = ""; // the port it tries, or the one remembered
    LinkDrop reason = dropNone;   // why the link closed
    int silent = 0;               // nothing came from the THC for the SinDatos time
};
CareView linkCareView();
