// The application shell: the window, and the frame cycle that keeps a
// pixel-exact projection and redraws the whole picture on every display.
#pragma once

// Creates the window, builds the menus and puts the drawing state in place.
void initialize();

// GLUT reshape callback: one unit is one pixel, origin at the lower left.
void onReshape(int width, int height);

// GLUT display callback: clears to black and draws every shown shape.
void onDisplay();
