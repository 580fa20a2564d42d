// The cut log, off unless the settings file names one (ArcLog=<file>): each
// reading that reaches the arc voltage DRO becomes a CSV row, with the
// connects and disconnects as rows of their own. Everything runs on Update's
// thread; the rows are gathered in memory and written in one go at the end
// of an Update, about once a second; a log that cannot be written stops and
// says why, and the link goes on as if there were none.
#pragma once
#include "arc_log_format.h"
#include "bounds.h"

#include <windows.h>

struct ArcLog {
    char path[arcLogPathSize];      // "" while no log is asked for
    unsigned long maxBytes;         // the size at which the file is renamed
    HANDLE file;                    // open while a connection is logged
    unsigned long fileBytes;        // what the file holds
    char pending[arcLogBufferSize]; // rows gathered in this Update
    size_t used;
    unsigned long loggedConnection; // the connection whose rows are being written, 0 for none
    // This Update's time and frame, formatted once for all its rows.
    DWORD updateTick;
    char updateTime[arcTimeSize];
    char updateSent[arcSentSize];
    DWORD lastWrite;       // GetTickCount of the last write of the gathered rows
    int stopped;           // a failure ended the log until the settings are read again
    volatile LONG problem; // the failure's system code, for the window; 0 for none
};

extern ArcLog arcLog;

// The settings file's ArcLog value (may be ""): starts, moves or ends the log.
void configureArcLog(const char *name);
// Update's first step: rows for what the window did since the last Update
// (a connect, a disconnect).
void arcLogBeforeUpdate();
// A reading that went to the arc voltage DRO in this Update.
void arcLogReading(double volts);
// Update's last step: a hang-up in this Update, then the rows to disk.
void arcLogAfterUpdate();
// The plug-in stops or is unloaded: the open block is ended and the file closed.
void closeArcLog();
// Why the log stopped, once (a system error code), or 0.
unsigned long takeArcLogProblem();
