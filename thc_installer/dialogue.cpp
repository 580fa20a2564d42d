/*
 * Builds every console text the installer prints as a UTF-8 string with LF breaks; nothing here
 * writes output, and callers hand the results to the console writer. The banner is a box of fixed
 * inner width made from the box-drawing constants. A step line is built in two parts: stepText
 * opens it and stepResultText closes it once the step has run.
 */
#include "dialogue.h"

const char kPromptText[] = "\nPresiona Enter para salir...";

namespace {

const char kStepTag[] = "[*] ";
const char kRule[] = "==========================================\n";

// Box drawing characters, spelt out as UTF-8 bytes so the source encoding
// cannot change them.
const char kTopLeft[] = "\xE2\x95\x94";     // U+2554
const char kTopRight[] = "\xE2\x95\x97";    // U+2557
const char kBottomLeft[] = "\xE2\x95\x9A";  // U+255A
const char kBottomRight[] = "\xE2\x95\x9D"; // U+255D
const char kHorizontal[] = "\xE2\x95\x90";  // U+2550
const char kVertical[] = "\xE2\x95\x91";    // U+2551
// Inner width of the box in characters: each rule repeats the horizontal bar this many times, and
// each title line is padded or cut to it, so all four lines share one right edge.
const int kBoxInner = 38;

std::string boxRule(const char *left, const char *right)
{
    std::string s = left;
    for (int i = 0; i < kBoxInner; i++)
        s += kHorizontal;
    return s + right + "\n";
}

// The titles are ASCII, so byte count equals character count here.
std::string boxLine(const std::string &title)
{
    std::string inner = "    " + title;
    // Pads with spaces up to kBoxInner, or cuts a title longer than 34 characters after the
    // four-space indent, so the right border never shifts.
    inner.resize(kBoxInner, ' ');
    return std::string(kVertical) + inner + kVertical + "\n";
}

} // namespace

std::string bannerText()
{
    return boxRule(kTopLeft, kTopRight) + boxLine("THC Plugin V5 - Instalador") +
           boxLine("Kuv Plasma CNC") + boxRule(kBottomLeft, kBottomRight) + "\n";
}

std::string notFoundText()
{
    return "[ERROR] No se encontr\xC3\xB3 Mach3 en el sistema.\n"
           "        Busca la carpeta manualmente y copia los archivos.\n";
}

std::string foundText(const std::string &folder)
{
    return "[OK] Mach3 detectado en: " + folder + "\n";
}

std::string stepText(const char *label) { return kStepTag + std::string(label) + "... "; }

std::string keptText(const char *label) { return kStepTag + std::string(label) + "\n"; }

std::string stepResultText(const Result &r)
{
    if (r.ok)
        return "OK\n";
    return "ERROR: " + r.text + "\n";
}

std::string closingText(bool allOk)
{
    std::string s = "\n";
    s += kRule;
    if (allOk) {
        s += "  Instalaci\xC3\xB3n completada!\n";
        s += "  Abre Mach3 y carga la pantalla THC\n";
    } else {
        s += "  Instalaci\xC3\xB3n incompleta: revisa los errores de arriba\n";
        s += "  Cierra Mach3 y ejecuta de nuevo el instalador como administrador\n";
    }
    s += kRule;
    return s;
}
