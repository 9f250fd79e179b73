// The drawing state: everything glsketch knows about the picture and the pen.
//
// GLUT callbacks carry no context of their own, so the state is program-wide
// and lives from start-up to exit. Placement (model/placement.cpp) writes the
// records, the menu and keys (commands/) change the pen and the counts, the
// reshape callback (app/frame.cpp) writes the window height, and the renderer
// (render/) only reads.
#pragma once

#include <cstdint>

// A shape's kind. The codes double as the menu's values for choosing a kind.
using ShapeKind = std::int32_t;

constexpr ShapeKind SHAPE_LINE = 5;
constexpr ShapeKind SHAPE_SQUARE = 6;
constexpr ShapeKind SHAPE_PENTAGON = 7;
constexpr ShapeKind SHAPE_CIRCLE = 8;
constexpr ShapeKind SHAPE_TRIANGLE = 9;

constexpr std::int32_t MAX_SHAPES = 20;    // slots in the shape table
constexpr std::int32_t SHAPE_RADIUS = 50;  // corner radius; half a line's length

// Circle smoothness moves in steps of 5 between these bounds.
constexpr std::int32_t CIRCLE_SEGMENTS_START = 40;
constexpr std::int32_t CIRCLE_SEGMENTS_STEP = 5;
constexpr std::int32_t CIRCLE_SEGMENTS_MIN = 5;
constexpr std::int32_t CIRCLE_SEGMENTS_MAX = 60;

// One placed shape. Colour components run from 0 to 1; the centre is in
// canvas pixels (origin lower left, y up). Only lines read the angle.
struct ShapeRecord {
    ShapeKind kind;
    float red;
    float green;
    float blue;
    std::int32_t x;
    std::int32_t y;
    float angle;  // radians
};

extern ShapeRecord shapes[MAX_SHAPES];  // slots 0..shapeCount-1 are shown; the rest are stale
extern std::int32_t shapeCount;         // number of leading slots shown, 0..MAX_SHAPES
extern ShapeKind penKind;               // kind given to the next placed shape
extern float penRed;                    // colour given to the next placed shape
extern float penGreen;
extern float penBlue;
extern std::int32_t circleSegments;  // sides of every circle, at drawing time
extern std::int32_t windowHeight;    // last height reported by the reshape callback

// Puts the table and the pen at their start-up values. Leaves windowHeight
// alone: only the toolkit's reshape sets it.
void initializeDrawingState();
