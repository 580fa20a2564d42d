// What the THC device sends back: arc-voltage lines following the setpoint,
// and the broken lines used to test the receiving side. Pure logic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace thcsim {

// The arc voltage as a first-order lag towards the setpoint of the last
// valid frame; before any frame it rests at the idle voltage.
struct VoltModel {
    double idle = 0.0;
    double tau = 0.3;   // time constant, seconds
    double noise = 0.0; // amplitude of the uniform noise, volts
    double target = 0.0;
    double volts = 0.0; // noiseless state
    uint64_t rng = 1;
};

void initVoltModel(VoltModel *m, double idle, double tau, double noise, uint64_t seed);
void setSetpoint(VoltModel *m, double setpoint);
// Advances the model by dt seconds; returns a reading (with noise, never
// below 0, since the device cannot report a negative arc voltage).
double advanceVolts(VoltModel *m, double dt);

// xorshift64*: reproducible runs for a given --seed.
uint64_t nextRandom(uint64_t *state);
double uniformSigned(uint64_t *state); // in [-1, 1]

// "V:<volts>\n" with one decimal.
std::string telemetryLine(double volts);
// Benchmark form: the value is the send time, wall-clock milliseconds modulo
// 10000, so a receiver on the same machine can tell the age of what it
// shows. Short on purpose: as many bytes per line as a real voltage line.
constexpr double stampModulo = 10000.0;
std::string stampLine(double msWallClock);

// Broken telemetry, one kind per call; kinds cycle through malformedKinds.
constexpr unsigned malformedKinds = 11;
std::string malformedLine(unsigned kind, uint64_t *rng);
const char *malformedName(unsigned kind);

// A line of exactly len bytes before its line feed, starting "V:999.0 ".
std::string overlongLine(size_t len);

} // namespace thcsim
