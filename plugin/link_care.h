// The link's care, off unless the settings file asks for it: AutoConectar=1
// opens the remembered port (Puerto) once the host has started the plug-in
// and tries a link that closed by itself again about once a second until it
// opens or the operator presses Desconectar; SinDatos=<seconds> shows a THC
// that stopped talking. link_care.cpp owns its state and opens and closes
// the link only through serial.cpp.
#pragma once
#include "host.h"

#include <cstddef>

// The keys, from the settings file (SetProName, after the settings).
void loadLinkCareSettings();
// The remembered port to the settings file, only with AutoConectar=1 (StopPlug).
void saveLinkCareSettings();
// The host has started the plug-in (PostInitControl): the next Update may open.
void linkCareHostStarted();
// Update's first step: the port opened at start, or an attempt when one is due.
void linkCareBeforeUpdate();
// Update's last step: a link that closed by itself in it, and a silent THC
// (its arc voltage DRO set to 0 once, through `host`).
void linkCareAfterUpdate(const HostLink &host);
// A complete line came from the THC.
void linkCareLineCame();
// The operator connected to `port` (remembered) or pressed Desconectar (the
// retrying ends). Called before the link is closed, so that an Update in
// between does not take the close for a drop.
void linkCareConnected(const char *port);
void linkCareDisconnecting();
// The status line's text while the care has something to say (retrying, a
// silent THC): true with the text in buf, else false.
bool linkCareStatus(char *buf, size_t size);
