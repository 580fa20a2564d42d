// Shared set-up of the plug-in's Wine tests: a fresh plug-in and "Mach3"
// window per test, the ports and folders the driver script prepared.
#pragma once
#include "device.h"
#include "link_window.h"
#include "testhost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

std::string env(const char *name);                           // "" when unset
std::string testFile(const std::string &name);               // a path in the scratch folder
std::vector<std::string> fileLines(const std::string &path); // CR LF stripped

class PluginHost : public ::testing::Test {
  protected:
    ThcPlugin plugin = {};
    HWND mach3 = 0;
    HANDLE device = INVALID_HANDLE_VALUE;

    void SetUp() override;
    void TearDown() override;

    // Names the profile after a fresh INI file; returns the INI file's path.
    std::string nameProfile(const std::string &stem, const std::string &iniText = "");

    HWND linkWindow() const;
    std::vector<HWND> controls() const; // in creation order
    HWND control(LinkControl which) const;
    std::string controlText(LinkControl which) const; // "<no window>" without it
    std::string status() const;
    std::string txView() const;
    std::string rxView() const;
    void click(int id) const;
    bool selectPort(const std::string &port) const;
    // Config, pick the port, Conectar; true when the status reads "OK - port".
    bool connectTo(const std::string &port);
    // Opens the device's end of the plug-in's pair, drained of old bytes.
    void openDevice(const std::string &port);
};

std::string windowText(HWND window);
