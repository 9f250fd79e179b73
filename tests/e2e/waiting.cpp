// Polling within scaled bounds; waiting.h says why.
#include "waiting.h"

#include <cstdlib>
#include <thread>

namespace xdriver {

namespace {

using Clock = std::chrono::steady_clock;

// Short enough not to slow a test down, long enough not to spin a shared core.
constexpr Milliseconds POLL_INTERVAL{10};

}  // namespace

double timeoutScale() {
    const char* text = std::getenv("GLSKETCH_E2E_TIMEOUT_SCALE");
    if (text == nullptr) return 1.0;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    return (end != text && scale > 0.0) ? scale : 1.0;
}

Milliseconds scaled(Milliseconds bound) {
    return Milliseconds(
        static_cast<long long>(static_cast<double>(bound.count()) * timeoutScale()));
}

bool waitUntil(const std::function<bool()>& predicate, Milliseconds bound) {
    const Clock::time_point deadline = Clock::now() + scaled(bound);
    for (;;) {
        if (predicate()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}

}  // namespace xdriver
