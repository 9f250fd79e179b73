#include "model/drawing_state.h"

#include <algorithm>
#include <iterator>

ShapeRecord shapes[MAX_SHAPES];
std::int32_t shapeCount = 0;
ShapeKind penKind = SHAPE_LINE;
float penRed = 1.0f;
float penGreen = 0.0f;
float penBlue = 0.0f;
std::int32_t circleSegments = CIRCLE_SEGMENTS_START;
std::int32_t windowHeight = 0;

void initializeDrawingState() {
    // An unfilled slot has kind 0 and an impossible centre; it is never shown.
    std::fill(std::begin(shapes), std::end(shapes), ShapeRecord{0, 0.0f, 0.0f, 0.0f, -1, -1, 0.0f});
    shapeCount = 0;
    penKind = SHAPE_LINE;
    penRed = 1.0f;
    penGreen = 0.0f;
    penBlue = 0.0f;
    circleSegments = CIRCLE_SEGMENTS_START;
}
