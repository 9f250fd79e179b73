// Placing shapes with the left mouse button, and the generator that gives
// every new line its angle.
#pragma once

#include <cstdint>

// The generator's state: 1 at start-up and never reseeded, so every run
// draws the same sequence of line angles.
extern std::uint32_t randomState;

// Advances the generator and returns its next value, 0..32767.
int nextRandom();

// GLUT mouse callback: a left-button press places a shape of the pen's kind
// and colour centred under the pointer (x, y counted from the window's top).
void onMouse(int button, int state, int x, int y);
