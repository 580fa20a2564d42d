#include "status_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

TEST(PluginStatusText, OpenFailures)
{
    struct {
        OpenStep step;
        unsigned long code;
        const char *text;
    } cases[] = {
        {openCreate, 2, "Error: COM9 no existe"},
        {openCreate, 3, "Error: COM9 no existe"},
        {openCreate, 5, "Error: COM9 acceso denegado"},
        {openCreate, 32, "Error: COM9 ya esta en uso"},
        {openCreate, 170, "Error: COM9 ya esta en uso"},
        {openCreate, 31, "Error al abrir COM9 (codigo 31)"},
        {openCreate, 4294967295ul, "Error al abrir COM9 (codigo 4294967295)"},
        // Opened, then a line setting refused: the step is named, whatever the code.
        {openGetState, 2, "Error: COM9 no da su configuracion (codigo 2)"},
        {openSetState, 87, "Error: COM9 no acepta el formato de linea (codigo 87)"},
        {openSetTimeouts, 1, "Error: COM9 no acepta tiempos de espera (codigo 1)"},
    };
    for (const auto &c : cases) {
        char buf[statusTextSize];
        OpenFailure failure;
        failure.step = c.step;
        failure.code = c.code;
        formatOpenError(failure, "COM9", buf, sizeof buf);
        EXPECT_STREQ(buf, c.text) << c.step << " " << c.code;
    }
    // The longest port and code still fit one message.
    char buf[statusTextSize];
    OpenFailure worst;
    worst.step = openSetTimeouts;
    worst.code = 4294967295ul;
    formatOpenError(worst, "COM256", buf, sizeof buf);
    EXPECT_STREQ(buf, "Error: COM256 no acepta tiempos de espera (codigo 4294967295)");
    std::string longName(80, 'N');
    OpenFailure other;
    other.code = 1234;
    formatOpenError(other, longName.c_str(), buf, sizeof buf);
    EXPECT_EQ(std::string(buf), ("Error al abrir " + longName).substr(0, 63));
}

TEST(PluginStatusText, RxViewDropsTrailingCarriageReturn)
{
    struct {
        const char *line;
        const char *shown;
    } cases[] = {
        {"V:100\r", "V:100"}, {"V:100", "V:100"}, {"\r", ""}, {"A\rB", "A\rB"}, {"A\r\r", "A\r"},
    };
    for (const auto &c : cases) {
        char buf[512];
        formatRxLine(c.line, buf, sizeof buf);
        EXPECT_STREQ(buf, c.shown);
    }
}

// The link's care texts, and the longest port fits in one message.
TEST(PluginStatusText, CareTexts)
{
    struct {
        LinkDrop why;
        const char *text;
    } cases[] = {
        {dropNone, "Reconectando COM3"},
        {dropShortWrite, "Reconectando COM3 (no acepta datos)"},
        {dropWriteFailed, "Reconectando COM3 (fallo al escribir)"},
        {dropReadFailed, "Reconectando COM3 (fallo al leer)"},
        {dropPortFailed, "Reconectando COM3 (puerto perdido)"},
    };
    for (const auto &c : cases) {
        char buf[statusTextSize];
        formatReconnecting("COM3", c.why, buf, sizeof buf);
        EXPECT_STREQ(buf, c.text);
    }
    char buf[statusTextSize];
    formatReconnecting("COM256", dropWriteFailed, buf, sizeof buf);
    EXPECT_STREQ(buf, "Reconectando COM256 (fallo al escribir)") << "the longest fits";
    formatSilent("COM256", buf, sizeof buf);
    EXPECT_STREQ(buf, "Sin datos del THC (COM256)");
}

// The facts of one refresh, as the window gathers them.
struct Facts {
    int connected = 0;
    const char *answer = ""; // the operator's last action did nothing
    int retrying = 0;
    LinkDrop reason = dropNone;
    int silent = 0;
    const char *warning = "";
    unsigned long arcLogStopped = 0;
};

StatusFacts factsOf(const Facts &f, const char *port = "COM3")
{
    StatusFacts facts;
    facts.link.connected = f.connected;
    snprintf(facts.link.comPort, sizeof facts.link.comPort, "%s", port);
    facts.retrying = f.retrying;
    facts.carePort = port;
    facts.careReason = f.reason;
    facts.silent = f.silent;
    facts.warning = f.warning;
    facts.arcLogStopped = f.arcLogStopped;
    return facts;
}

std::string compose(StatusMemory &memory, const StatusFacts &facts, size_t size = statusLineSize)
{
    std::string buf(size, '\x7f');
    composeStatus(memory, facts, &buf[0], size);
    return buf.c_str();
}

std::string compose(const Facts &f, size_t size = statusLineSize)
{
    StatusMemory memory;
    if (f.answer[0])
        statusAnswer(memory, f.answer, f.connected);
    return compose(memory, factsOf(f), size);
}

// Which text the status line shows: every fact with something to say, most
// urgent first; the link's plain state only when none has.
TEST(PluginStatusText, OneLineFromAllTheFacts)
{
    struct {
        const char *what;
        Facts facts;
        const char *line;
    } cases[] = {
        {"nothing to say, closed", Facts{}, "Desconectado"},
        {"nothing to say, open", Facts{1}, "OK - COM3"},
        {"an answer to the operator", Facts{0, "Selecciona un puerto"}, "Selecciona un puerto"},
        {"a warning replaces OK", Facts{1, "", 0, dropNone, 0, "IHS 5500 mm"},
         "Aviso: IHS 5500 mm"},
        {"no warning without a link", Facts{0, "", 0, dropNone, 0, "IHS 5500 mm"}, "Desconectado"},
        {"retrying", Facts{0, "", 1, dropWriteFailed}, "Reconectando COM3 (fallo al escribir)"},
        {"a failed Conectar while the care retries shares the line",
         Facts{0, "Error: COM3 no existe", 1, dropWriteFailed},
         "Error: COM3 no existe; Reconectando COM3 (fallo al escribir)"},
        {"a silent THC", Facts{1, "", 0, dropNone, 1}, "Sin datos del THC (COM3)"},
        {"silence is not shown without a link", Facts{0, "", 0, dropNone, 1}, "Desconectado"},
        {"a stopped cut log alone", Facts{1, "", 0, dropNone, 0, "", 112},
         "Registro de arco detenido (codigo 112)"},
        {"a stopped cut log stays beside the retrying",
         Facts{0, "", 1, dropWriteFailed, 0, "", 112},
         "Reconectando COM3 (fallo al escribir); Registro de arco detenido (codigo 112)"},
        {"everything at once",
         Facts{1, "Selecciona un puerto", 0, dropNone, 1, "Vel THC 1000 %", 39},
         "Selecciona un puerto; Sin datos del THC (COM3); Aviso: Vel THC 1000 %; Registro de "
         "arco detenido (codigo 39)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(compose(c.facts), c.line) << c.what;
    // A short buffer cuts the line and still ends it.
    EXPECT_EQ(compose(Facts{0, "", 1, dropWriteFailed, 0, "", 112}, 20), "Reconectando COM3 (");
}

// A link that closed by itself is told once, from the link's own facts: a
// port that took no more data as an answer of its own, which gives way to the
// care's retrying that carries the same reason; the other reasons only there.
TEST(PluginStatusText, ADropIsToldOnceFromTheLinksFacts)
{
    StatusMemory memory;
    StatusFacts open = factsOf(Facts{1});
    open.link.connectionCount = 4;
    EXPECT_EQ(compose(memory, open), "OK - COM3");
    StatusFacts dropped = open;
    dropped.link.connected = 0;
    dropped.link.lastDrop = dropShortWrite;
    EXPECT_EQ(compose(memory, dropped), "Error: COM3 no acepta datos");
    EXPECT_EQ(compose(memory, dropped), "Error: COM3 no acepta datos") << "stands";
    StatusFacts retrying = dropped;
    retrying.retrying = 1;
    retrying.careReason = dropShortWrite;
    EXPECT_EQ(compose(memory, retrying), "Reconectando COM3 (no acepta datos)");
    statusOperatorActs(memory);
    EXPECT_EQ(compose(memory, dropped), "Desconectado") << "the same drop is not told again";

    // The next connection's drop is news again; one for another reason is
    // said by the link's state alone.
    dropped.link.connectionCount = 5;
    EXPECT_EQ(compose(memory, dropped), "Error: COM3 no acepta datos");
    StatusMemory other;
    dropped.link.lastDrop = dropReadFailed;
    EXPECT_EQ(compose(other, dropped), "Desconectado");
    // The link opening again ends it.
    StatusMemory reopened;
    dropped.link.lastDrop = dropShortWrite;
    EXPECT_EQ(compose(reopened, dropped), "Error: COM3 no acepta datos");
    open.link.connectionCount = 6;
    EXPECT_EQ(compose(reopened, open), "OK - COM3");
}

// An answer stands until the link state changes from the one it was shown
// under, or the operator acts; unusable keys of the settings file and a
// stopped cut log stand until the operator acts, whatever the link does.
TEST(PluginStatusText, HeldMessagesStandUntilTheirEnd)
{
    StatusMemory m;
    statusAnswer(m, "Error: COM3 ya esta en uso", 0);
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(compose(m, factsOf(Facts{0})), "Error: COM3 ya esta en uso");
    EXPECT_EQ(compose(m, factsOf(Facts{1})), "OK - COM3") << "gone once the link opened";
    EXPECT_EQ(compose(m, factsOf(Facts{0})), "Desconectado") << "and does not come back";

    statusAnswer(m, "Selecciona un puerto", 1);
    EXPECT_EQ(compose(m, factsOf(Facts{1})), "Selecciona un puerto");
    EXPECT_EQ(compose(m, factsOf(Facts{0})), "Desconectado");

    SettingProblems problems;
    addSettingProblem(problems, "SinDatos", "1.5s");
    StatusFacts start = factsOf(Facts{0});
    start.problems = &problems;
    start.arcLogStopped = 3;
    const char *told = "SinDatos no valido: 1.5s; Registro de arco detenido (codigo 3)";
    EXPECT_EQ(compose(m, start), told);
    EXPECT_EQ(compose(m, factsOf(Facts{1})), told) << "the link opening by itself ends neither";
    EXPECT_EQ(compose(m, factsOf(Facts{0})), told);
    statusOperatorActs(m);
    EXPECT_EQ(compose(m, factsOf(Facts{0})), "Desconectado");

    // Cut like every status message.
    std::string longText(100, 'e');
    statusAnswer(m, longText.c_str(), 0);
    EXPECT_EQ(compose(m, factsOf(Facts{0})), longText.substr(0, statusTextSize - 1));
}

// A label that shows at most `chars` characters.
bool fitsChars(const char *text, void *chars)
{
    return strlen(text) <= *static_cast<size_t *>(chars);
}

// Every unusable key is said: all at once while they fit beside the rest,
// else one at a time, each for statusTurnTicks; long values shown shorter.
TEST(PluginStatusText, EveryUnusableKeyIsSaid)
{
    SettingProblems problems;
    addSettingProblem(problems, "VelTHC", "abc");
    addSettingProblem(problems, "Puerto", "COM21:");
    addSettingProblem(problems, "SinDatos", "1.5s");
    addSettingProblem(problems, "Puerto", "again"); // a key is said once
    ASSERT_EQ(problems.count, 3);
    const std::string all =
        "VelTHC no valido: abc; Puerto no valido: COM21:; SinDatos no valido: 1.5s";

    StatusMemory m;
    StatusFacts f = factsOf(Facts{0});
    f.problems = &problems;
    EXPECT_EQ(compose(m, f), all);

    // A label too narrow for all of them: each in turn, on the window's ticks.
    size_t chars = 60;
    f.problems = nullptr;
    f.fits = fitsChars;
    f.fitsContext = &chars;
    const char *turns[] = {"VelTHC no valido: abc (1 de 3)", "Puerto no valido: COM21: (2 de 3)",
                           "SinDatos no valido: 1.5s (3 de 3)", "VelTHC no valido: abc (1 de 3)"};
    for (int turn = 0; turn < 4; ++turn) {
        for (unsigned long tick : {0ul, statusTurnTicks - 1ul}) {
            f.ticks = static_cast<unsigned long>(turn) * statusTurnTicks + tick;
            EXPECT_EQ(compose(m, f), turns[turn]) << f.ticks;
        }
    }
    chars = all.size();
    EXPECT_EQ(compose(m, f), all) << "back to all of them once they fit";

    // A value longer than the line has room for is shown by its start.
    StatusMemory m2;
    SettingProblems longOne;
    std::string path = "C:\\" + std::string(200, 'p');
    addSettingProblem(longOne, "ArcLog", path.c_str());
    StatusFacts g = factsOf(Facts{0});
    g.problems = &longOne;
    size_t narrow = 48;
    g.fits = fitsChars;
    g.fitsContext = &narrow;
    std::string shown = compose(m2, g);
    EXPECT_LE(shown.size(), narrow);
    EXPECT_EQ(shown.rfind("ArcLog no valido: C:\\ppp", 0), 0u) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 3), "...") << shown;
}

// The worst lines, with the longest port and codes: every part other than
// the unusable keys shows whole, in its order, when the label shows a few
// lines of text.
TEST(PluginStatusText, TheWorstLinesKeepEveryPartWhole)
{
    SettingProblems problems;
    addSettingProblem(problems, "ArcLog", std::string(63, 'L').c_str());
    addSettingProblem(problems, "SinDatos", std::string(63, 'S').c_str());
    StatusMemory m;
    statusAnswer(m, "Selecciona un puerto", 1);
    StatusFacts f =
        factsOf(Facts{1, "", 0, dropNone, 1, "Vel min THC -2147483648 %", 4294967295ul}, "COM256");
    f.problems = &problems;
    size_t chars = 170; // three lines of about 57 characters
    f.fits = fitsChars;
    f.fitsContext = &chars;
    std::string line = compose(m, f);
    EXPECT_LE(line.size(), chars) << line;
    size_t at = 0;
    for (const char *part :
         {"no valido: ", "Sin datos del THC (COM256)", "Aviso: Vel min THC -2147483648 %",
          "Registro de arco detenido (codigo 4294967295)"}) {
        size_t found = line.find(part, at);
        EXPECT_NE(found, std::string::npos) << part << " in " << line;
        at = found == std::string::npos ? at : found;
    }
}

} // namespace
