#pragma once

#include <string>

// The first candidate folder that holds an entry named Mach3.exe (file or
// folder), or empty text. Prints and writes nothing.
std::string findMach3();
