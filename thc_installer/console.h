// Console output and the closing wait.
#pragma once

#include <string>

// Writes UTF-8 text to standard output: as wide characters on a console, so
// it shows right whatever the code page; as the bytes themselves otherwise.
// Write failures are ignored.
void writeOut(const std::string &utf8);

// Prints the closing prompt and waits until a line of input ends (or the
// input does). What was typed is discarded; read errors end the wait.
void pressEnter();
