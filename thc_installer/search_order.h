// Where the installer looks for Mach3.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The candidate Mach3 folders in probing order. readEnv gives an environment
// variable's value (empty when unset); every variable is read here, before
// the caller probes the first folder.
std::vector<std::string> mach3Candidates(const std::function<std::string(const char *)> &readEnv);
