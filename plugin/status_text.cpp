#include "status_text.h"

#include <cstdio>
#include <cstring>

void formatOpenError(const OpenFailure &failure, const char *port, char *buf, size_t size)
{
    switch (failure.step) {
    case openGetState:
        snprintf(buf, size, textGetStateFormat, port, failure.code);
        return;
    case openSetState:
        snprintf(buf, size, textSetStateFormat, port, failure.code);
        return;
    case openSetTimeouts:
        snprintf(buf, size, textSetTimeoutsFormat, port, failure.code);
        return;
    case openCreate:
        break;
    }
    switch (failure.code) {
    case 2: // file not found
    case 3: // path not found
        snprintf(buf, size, textPortMissingFormat, port);
        break;
    case 5: // access denied
        snprintf(buf, size, textAccessDeniedFormat, port);
        break;
    case 32:  // sharing violation: another program holds the port
    case 170: // busy: the driver reports the port in use
        snprintf(buf, size, textPortBusyFormat, port);
        break;
    default:
        snprintf(buf, size, textOpenErrorFormat, port, failure.code);
        break;
    }
}

void formatRxLine(const char *line, char *buf, size_t size)
{
    if (size == 0)
        return;
    snprintf(buf, size, "%s", line);
    size_t len = strlen(buf);
    if (len > 0 && buf[len - 1] == '\r')
        buf[len - 1] = '\0';
}

static const char *dropText(LinkDrop why)
{
    switch (why) {
    case dropShortWrite:
        return textDropShortWrite;
    case dropWriteFailed:
        return textDropWriteFailed;
    case dropReadFailed:
        return textDropReadFailed;
    case dropPortFailed:
        return textDropPortFailed;
    default:
        return nullptr;
    }
}

void formatReconnecting(const char *port, LinkDrop why, char *buf, size_t size)
{
    if (const char *reason = dropText(why))
        snprintf(buf, size, textReconnectingWhyFormat, port, reason);
    else
        snprintf(buf, size, textReconnectingFormat, port);
}

void formatSilent(const char *port, char *buf, size_t size)
{
    snprintf(buf, size, textSilentFormat, port);
}

void statusOperatorActs(StatusMemory &m)
{
    m.reset[0] = '\0';
    m.held = heldNone;
    m.text[0] = '\0';
    m.problems = SettingProblems();
    m.arcLogStopped = 0;
}

static void hold(StatusMemory &m, HeldKind kind, const char *text, int connected)
{
    m.held = kind;
    snprintf(m.text, sizeof m.text, "%s", text);
    m.connected = connected;
}

void statusAnswer(StatusMemory &m, const char *text, int connected)
{
    hold(m, heldAnswer, text, connected);
}

void statusValuesReset(StatusMemory &m, const char *what, unsigned long ticks)
{
    snprintf(m.reset, sizeof m.reset, textResetFormat, what);
    m.resetAt = ticks;
}

// Takes what is new in the facts into the memory, and lets go of an answer
// or a drop whose link state passed.
static void takeNews(StatusMemory &m, const StatusFacts &f)
{
    const LinkFacts &link = f.link;
    // A link closed by itself, told once per connection. Only a port that
    // stopped taking data is an answer of its own; the other reasons show as
    // "Desconectado", or in the care's retrying.
    if (!link.connected && link.lastDrop != dropNone && link.connectionCount != m.dropSeen) {
        m.dropSeen = link.connectionCount;
        if (link.lastDrop == dropShortWrite) {
            char why[statusTextSize];
            snprintf(why, sizeof why, textWriteStalledFormat, link.comPort);
            hold(m, heldDrop, why, link.connected);
        }
    }
    if (f.problems && f.problems->count > 0) {
        m.held = heldProblems;
        m.problems = *f.problems;
    }
    if (f.arcLogStopped)
        m.arcLogStopped = f.arcLogStopped;
    if ((m.held == heldAnswer || m.held == heldDrop) && m.connected != link.connected)
        m.held = heldNone;
    if (m.reset[0] && f.ticks - m.resetAt >= statusResetTicks)
        m.reset[0] = '\0';
}

// A line being built, never past its buffer; `whole` goes false once
// something did not fit in it.
struct Line {
    char *buf;
    size_t size;
    size_t used;
    bool whole;
};

// Appends one part of the line, after "; " when another came before it;
// cut at the end of the buffer.
static void addPart(Line &line, const char *part)
{
    if (!part[0] || line.used + 1 >= line.size) {
        line.whole = line.whole && !part[0];
        return;
    }
    const char *join = line.used ? textStatusJoin : "";
    size_t need = strlen(join) + strlen(part);
    snprintf(line.buf + line.used, line.size - line.used, "%s%s", join, part);
    if (line.used + need >= line.size) {
        line.whole = false;
        line.used = line.size - 1;
    } else {
        line.used += need;
    }
}

// "VelTHC no valido: abc", the value cut to `valueMax` characters, the last
// of them "...", when it is longer.
static void formatProblem(const SettingProblem &p, size_t valueMax, char *buf, size_t size)
{
    char value[iniValueSize];
    snprintf(value, sizeof value, "%s", p.text);
    size_t cutAt = valueMax > strlen(textCut) ? valueMax - strlen(textCut) : 0;
    if (strlen(value) > valueMax && cutAt + strlen(textCut) < sizeof value)
        snprintf(value + cutAt, sizeof value - cutAt, "%s", textCut);
    snprintf(buf, size, textBadSettingFormat, p.key, value);
}

// How the unusable keys are told: all of them, or the one whose turn it is.
struct ProblemForm {
    size_t valueMax;
    bool inTurn;
};

static void composeWith(const StatusMemory &m, const StatusFacts &f, ProblemForm form, Line &line)
{
    const LinkFacts &link = f.link;
    char part[statusTextSize + sizeof textInTurnFormat + 2 * digitsSize];
    addPart(line, m.reset);
    bool dropInRetrying = m.held == heldDrop && f.retrying;
    if ((m.held == heldAnswer || m.held == heldDrop) && !dropInRetrying)
        addPart(line, m.text);
    if (m.held == heldProblems && m.problems.count > 0) {
        int n = m.problems.count;
        if (form.inTurn && n > 1) {
            int i = static_cast<int>((f.ticks / statusTurnTicks) % static_cast<unsigned long>(n));
            formatProblem(m.problems.items[i], form.valueMax, part, sizeof part);
            size_t used = strlen(part);
            snprintf(part + used, sizeof part - used, textInTurnFormat, i + 1, n);
            addPart(line, part);
        } else {
            for (int i = 0; i < n; ++i) {
                formatProblem(m.problems.items[i], form.valueMax, part, sizeof part);
                addPart(line, part);
            }
        }
    }
    if (f.retrying) {
        formatReconnecting(f.carePort, f.careReason, part, sizeof part);
        addPart(line, part);
    } else if (f.silent && link.connected) {
        formatSilent(link.comPort, part, sizeof part);
        addPart(line, part);
    }
    if (f.warning[0] && link.connected) {
        snprintf(part, sizeof part, textWarningFormat, f.warning);
        addPart(line, part);
    }
    if (m.arcLogStopped) {
        snprintf(part, sizeof part, textArcLogStoppedFormat, m.arcLogStopped);
        addPart(line, part);
    }
    if (line.used)
        return;
    if (link.connected)
        snprintf(line.buf, line.size, textConnectedFormat, link.comPort);
    else
        snprintf(line.buf, line.size, "%s", textDisconnected);
}

void composeStatus(StatusMemory &m, const StatusFacts &f, char *buf, size_t size)
{
    if (size == 0)
        return;
    takeNews(m, f);
    // From the fullest form to the shortest; the first that shows whole
    // wins, and the shortest is shown when none does.
    static const ProblemForm forms[] = {
        {iniValueSize, false},
        {24, false},
        {24, true},
        {12, true},
    };
    for (const ProblemForm &form : forms) {
        Line line = {buf, size, 0, true};
        buf[0] = '\0';
        composeWith(m, f, form, line);
        if (line.whole && (!f.fits || f.fits(buf, f.fitsContext)))
            return;
    }
}
