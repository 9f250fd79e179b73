#include "model/placement.h"

#include <GL/glut.h>

#include "model/drawing_state.h"

std::uint32_t randomState = 1;

int nextRandom() {
    // The classic linear congruential generator; unsigned arithmetic wraps
    // modulo 2^32 by definition.
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

void onMouse(int button, int state, int x, int y) {
    if (button != GLUT_LEFT_BUTTON || state != GLUT_DOWN) return;

    // A full table starts over: the new shape is the only one shown, and the
    // old records stay unseen in their slots.
    if (shapeCount >= MAX_SHAPES) shapeCount = 0;

    ShapeRecord& slot = shapes[shapeCount];
    slot.kind = penKind;
    slot.red = penRed;
    slot.green = penGreen;
    slot.blue = penBlue;
    slot.x = x;
    slot.y = windowHeight - y;  // GLUT counts y from the top, the canvas from the bottom
    if (slot.kind == SHAPE_LINE) {
        // Drawn once, at placement, so a line keeps its orientation for good.
        const int r = nextRandom();
        slot.angle = static_cast<float>(2.0 * r * 3.14159265358979 / 32768.0);
    }
    shapeCount += 1;
    glutPostRedisplay();
}
