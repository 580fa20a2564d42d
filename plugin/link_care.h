// The link's care, off unless the settings file asks for it: AutoConectar=1
// opens the remembered port (Puerto) once the host has started the plug-in
// and tries a link that closed by itself again about once a second until it
// opens or the operator presses Desconectar; SinDatos=<seconds> shows a THC
// that stopped talking. link_care.cpp owns its state and opens the link only
// through serial.cpp. Update only starts an attempt: the port is opened on a
// thread of the process's pool, so that a slow open never holds the host.
#pragma once
#include "host.h"
#include "serial.h"

#include <cstddef>

// The keys, from the settings file (SetProName, after the settings).
void loadLinkCareSettings();
// The remembered port to the settings file, only with AutoConectar=1 (StopPlug).
void saveLinkCareSettings();
// The host has started the plug-in (PostInitControl): the next Update may open.
void linkCareHostStarted();
// Update's first step: an attempt on the port at start, or when one is due.
void linkCareBeforeUpdate();
// Update's last step, with the link as the Update leaves it: a link that
// closed by itself in it, and a silent THC (its arc voltage DRO set to 0
// once, through `host`).
void linkCareAfterUpdate(const HostLink &host, const LinkFacts &link);
// A complete line came from the THC.
void linkCareLineCame();
// The operator pressed Conectar or Desconectar: any retrying ends, and an
// attempt in flight is waited for (a bounded time), so the port is free for
// the operator's open. Called before the link is opened or closed, so that an
// Update in between does not take the close for a drop.
void linkCareDisconnecting();
// The operator's Conectar opened `port`: remembered, and with AutoConectar=1
// kept open from now on.
void linkCareConnected(const char *port);
// The plug-in stops or is unloaded: the retrying ends, before the link closes.
void linkCareStop(bool unloading);
// The status line's text while the care has something to say (retrying, a
// silent THC on `link`, the link as the window sees it): true with the text
// in buf, else false.
bool linkCareStatus(const LinkFacts &link, char *buf, size_t size);
