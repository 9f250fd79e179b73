// Waiting for a state rather than for a time: every wait of the end-to-end
// harness polls a predicate within a bound, and the bounds scale together for
// slow runs (valgrind, Wine). Nothing here sleeps for a fixed time.
//
// Environment variable read here:
//   GLSKETCH_E2E_TIMEOUT_SCALE  a number multiplying every wait bound (default 1), for
//                               slow runs such as under valgrind.
#pragma once

#include <chrono>
#include <functional>

namespace xdriver {

using Milliseconds = std::chrono::milliseconds;

// The factor from GLSKETCH_E2E_TIMEOUT_SCALE; 1 when unset or not a positive number.
double timeoutScale();

// A wait bound multiplied by timeoutScale().
Milliseconds scaled(Milliseconds bound);

// Generous enough for a loaded two-core machine, before scaling.
constexpr Milliseconds DEFAULT_BOUND{10000};
// For a program's window to appear: starting loads GL and its driver, and a
// window manager has to take the window in too; once seen past 10 s.
constexpr Milliseconds STARTUP_BOUND{30000};

// Calls predicate every few milliseconds until it returns true or the scaled
// bound has passed. Returns whether it came true.
bool waitUntil(const std::function<bool()>& predicate, Milliseconds bound = DEFAULT_BOUND);

}  // namespace xdriver
