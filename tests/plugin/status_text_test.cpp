#include "status_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(PluginStatusText, OpenFailures)
{
    struct {
        unsigned long code;
        const char *text;
    } cases[] = {
        {2, "Error: COM9 no existe"},
        {3, "Error: COM9 no existe"},
        {5, "Error: COM9 acceso denegado"},
        {32, "Error: COM9 ya esta en uso"},
        {170, "Error: COM9 ya esta en uso"},
        {31, "Error al abrir COM9 (codigo 31)"},
        {4294967295ul, "Error al abrir COM9 (codigo 4294967295)"},
    };
    for (const auto &c : cases) {
        char buf[64];
        formatOpenError(c.code, "COM9", buf, sizeof buf);
        EXPECT_STREQ(buf, c.text) << c.code;
    }
    char buf[64];
    std::string longName(80, 'N');
    formatOpenError(1234, longName.c_str(), buf, sizeof buf);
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
    const char *held = "";
    HeldKind heldKind = heldAnswer;
    int retrying = 0;
    LinkDrop reason = dropNone;
    int silent = 0;
    const char *warning = "";
    unsigned long arcLogStopped = 0;
};

std::string compose(const Facts &f, size_t size = statusLineSize)
{
    LinkFacts link;
    link.connected = f.connected;
    snprintf(link.comPort, sizeof link.comPort, "%s", "COM3");
    HeldStatus held;
    if (f.held[0])
        holdStatus(held, f.held, f.connected, f.heldKind);
    StatusFacts facts;
    facts.link = &link;
    facts.held = &held;
    facts.retrying = f.retrying;
    facts.carePort = "COM3";
    facts.careReason = f.reason;
    facts.silent = f.silent;
    facts.warning = f.warning;
    facts.arcLogStopped = f.arcLogStopped;
    std::string buf(size, '\x7f');
    composeStatus(facts, &buf[0], size);
    return buf.c_str();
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
        {"a warning replaces OK", Facts{1, "", heldAnswer, 0, dropNone, 0, "IHS 5500 mm"},
         "Aviso: IHS 5500 mm"},
        {"no warning without a link", Facts{0, "", heldAnswer, 0, dropNone, 0, "IHS 5500 mm"},
         "Desconectado"},
        {"retrying", Facts{0, "", heldAnswer, 1, dropWriteFailed},
         "Reconectando COM3 (fallo al escribir)"},
        {"a drop's reason gives way to the retrying that carries it",
         Facts{0, "Error: COM3 no acepta datos", heldDrop, 1, dropShortWrite},
         "Reconectando COM3 (no acepta datos)"},
        {"a drop's reason without retrying", Facts{0, "Error: COM3 no acepta datos", heldDrop},
         "Error: COM3 no acepta datos"},
        {"a failed Conectar while the care retries shares the line",
         Facts{0, "Error: COM3 no existe", heldAnswer, 1, dropWriteFailed},
         "Error: COM3 no existe; Reconectando COM3 (fallo al escribir)"},
        {"a silent THC", Facts{1, "", heldAnswer, 0, dropNone, 1}, "Sin datos del THC (COM3)"},
        {"silence is not shown without a link", Facts{0, "", heldAnswer, 0, dropNone, 1},
         "Desconectado"},
        {"a stopped cut log alone", Facts{1, "", heldAnswer, 0, dropNone, 0, "", 112},
         "Registro de arco detenido (codigo 112)"},
        {"a stopped cut log stays beside the retrying",
         Facts{0, "", heldAnswer, 1, dropWriteFailed, 0, "", 112},
         "Reconectando COM3 (fallo al escribir); Registro de arco detenido (codigo 112)"},
        {"everything at once",
         Facts{1, "Selecciona un puerto", heldAnswer, 0, dropNone, 1, "Vel THC 1000 %", 39},
         "Selecciona un puerto; Sin datos del THC (COM3); Aviso: Vel THC 1000 %; Registro de "
         "arco detenido (codigo 39)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(compose(c.facts), c.line) << c.what;
    // A short buffer cuts the line and still ends it.
    EXPECT_EQ(compose(Facts{0, "", heldAnswer, 1, dropWriteFailed, 0, "", 112}, 20),
              "Reconectando COM3 (");
}

// A held message stands until the link state changes from the one it was
// shown under, or the operator releases it.
TEST(PluginStatusText, HeldMessageStandsUntilTheLinkChangesOrItIsReleased)
{
    HeldStatus h = {};
    holdStatus(h, "Error: COM3 ya esta en uso", 0);
    for (int tick = 0; tick < 3; ++tick) {
        settleHeld(h, 0);
        EXPECT_STREQ(h.text, "Error: COM3 ya esta en uso");
    }
    settleHeld(h, 1);
    EXPECT_STREQ(h.text, "") << "gone once the link opened";
    settleHeld(h, 0);
    EXPECT_STREQ(h.text, "") << "and does not come back";

    holdStatus(h, "Selecciona un puerto", 1);
    settleHeld(h, 1);
    EXPECT_STREQ(h.text, "Selecciona un puerto");
    settleHeld(h, 0);
    EXPECT_STREQ(h.text, "");

    holdStatus(h, "Error: COM9 no existe", 0);
    releaseStatus(h);
    settleHeld(h, 0);
    EXPECT_STREQ(h.text, "");

    // Cut like every status message.
    std::string longText(100, 'e');
    holdStatus(h, longText.c_str(), 0);
    EXPECT_EQ(std::string(h.text), longText.substr(0, statusTextSize - 1));
}

} // namespace
