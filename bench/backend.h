// What the display benchmarks need from the GL they run against: the same
// benchmarks are linked once with the recording stand-in and once with
// OSMesa, and only these three functions differ.
#pragma once

#include <string>

// Makes a GL ready to draw into a 640x480 canvas, or ends the process with a
// message when there is none.
void startBackend();

// Called after every frame: waits until the frame is really drawn, or throws
// away what the stand-in recorded, so that every iteration does the same work.
void finishFrame();

// Names the GL the figures come from, for the benchmark's header.
std::string backendDescription();
