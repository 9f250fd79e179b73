// The page's one window on the drawing state, for the words it tells a
// person who cannot see the picture (web/words.js): after each of the
// program's callbacks the page reads the table, the count, the pen and the
// circles' sides here, so that what it says is what the program holds, never
// a guess at what an input should have done. Linked into the page's
// glsketch alone; the program's own sources know nothing of it, and it
// writes nothing anywhere.
//
// One exported function, read by index (the page's weight counts every
// export): the numbers of the enum below, then each shown shape's six from
// SHAPES on, and -1 past them. Colours are whole steps of 0..255; a kind is
// its place in KINDS, the order of web/words.js's names for them.
#include <emscripten.h>

#include <cmath>
#include <cstdint>

#include "model/drawing_state.h"

namespace {

constexpr ShapeKind KINDS[] = {SHAPE_LINE, SHAPE_TRIANGLE, SHAPE_SQUARE, SHAPE_PENTAGON, SHAPE_CIRCLE};

// The indices of the single numbers; the shapes follow.
enum : std::int32_t {
    COUNT,
    MOST_SHAPES,
    PEN_KIND,
    PEN_RED,
    PEN_GREEN,
    PEN_BLUE,
    SIDES,
    FEWEST_SIDES,
    MOST_SIDES,
    SHAPES,
};
constexpr std::int32_t SHAPE_NUMBERS = 6;  // kind, red, green, blue, x, y

std::int32_t kindIndex(ShapeKind kind) {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(sizeof KINDS / sizeof KINDS[0]); ++i) {
        if (KINDS[i] == kind) return i;
    }
    return -1;
}

std::int32_t step(float component) { return static_cast<std::int32_t>(std::lround(component * 255.0f)); }

std::int32_t shapeNumber(const ShapeRecord& shape, std::int32_t which) {
    switch (which) {
    case 0: return kindIndex(shape.kind);
    case 1: return step(shape.red);
    case 2: return step(shape.green);
    case 3: return step(shape.blue);
    case 4: return shape.x;
    default: return shape.y;
    }
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE std::int32_t glsketchState(std::int32_t index) {
    switch (index) {
    case COUNT: return shapeCount;
    case MOST_SHAPES: return MAX_SHAPES;
    case PEN_KIND: return kindIndex(penKind);
    case PEN_RED: return step(penRed);
    case PEN_GREEN: return step(penGreen);
    case PEN_BLUE: return step(penBlue);
    case SIDES: return circleSegments;
    case FEWEST_SIDES: return CIRCLE_SEGMENTS_MIN;
    case MOST_SIDES: return CIRCLE_SEGMENTS_MAX;
    default: break;
    }
    const std::int32_t shape = (index - SHAPES) / SHAPE_NUMBERS;
    if (index < SHAPES || shape >= shapeCount) return -1;
    return shapeNumber(shapes[shape], (index - SHAPES) % SHAPE_NUMBERS);
}
