// Turns the shown shape records into OpenGL line primitives, in canvas pixels.
#pragma once

#include <cstdint>

// Draws slots 0..shapeCount-1, oldest first, so later shapes lie on top.
void drawShapes();

// Draws the line in slot i: one segment through its centre at its angle.
void drawLineShape(std::int32_t i);

// Draws the polygon or circle in slot i as a closed line strip.
void drawPolygonShape(std::int32_t i);
