// The display benchmarks against the recording stand-in: what the program
// itself costs per frame, plus the stand-in's own cost of keeping each call.
#include "backend.h"
#include "gl_recorder.h"

void startBackend() {
    recorder::reset();
}

void finishFrame() {
    // Keeps the vector's capacity, so memory stays flat; freeing each call's
    // name and arguments is part of the stand-in's cost and is timed with it.
    recorder::calls.clear();
}

std::string backendDescription() {
    return "recording stand-in (tests/support/gl_recorder)";
}
