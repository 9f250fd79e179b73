// The page's one window on the drawing state, for the words it tells a
// person who cannot see the picture (web/words.js): after each of the
// program's callbacks the page reads the table, the count, the pen and the
// circles' sides through here, so that what it says is what the program
// holds, never a guess at what an input should have done. Linked into the
// page's glsketch alone (web/CMakeLists.txt); the program's own sources know
// nothing of it, and it writes nothing anywhere.
//
// What it exports is data, not code: the page's weight is glsketch.js's,
// and a table of addresses costs the least there (docs/web.md). The page
// reads the memory they point to with the record layout, kind codes and
// bounds asserted below, which words.js holds as these do.
#include <emscripten.h>

#include <cstddef>

#include "model/drawing_state.h"

// The addresses, in this order; words.js reads them as Module._state.
extern "C" EMSCRIPTEN_KEEPALIVE const void* const state[] = {
    &shapeCount, shapes, &penKind, &penRed, &penGreen, &penBlue, &circleSegments};

// What words.js knows of the state besides the addresses: a record is
// seven 4-byte numbers, its kind and place whole, its colour floats.
static_assert(sizeof(ShapeRecord) == 28 && offsetof(ShapeRecord, kind) == 0 &&
                  offsetof(ShapeRecord, red) == 4 && offsetof(ShapeRecord, green) == 8 &&
                  offsetof(ShapeRecord, blue) == 12 && offsetof(ShapeRecord, x) == 16 &&
                  offsetof(ShapeRecord, y) == 20,
              "words.js reads a ShapeRecord as this layout");
static_assert(SHAPE_LINE == 5 && SHAPE_SQUARE == 6 && SHAPE_PENTAGON == 7 && SHAPE_CIRCLE == 8 &&
                  SHAPE_TRIANGLE == 9,
              "words.js names the kinds by these codes");
static_assert(CIRCLE_SEGMENTS_MIN == 5 && CIRCLE_SEGMENTS_MAX == 60, "words.js tells these bounds");
