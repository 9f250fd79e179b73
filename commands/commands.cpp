#include "commands/commands.h"

#include <GL/glut.h>
#include <cstdlib>

#include "model/drawing_state.h"

void buildMenus() {
    const int colorMenu = glutCreateMenu(onMenu);
    glutAddMenuEntry("Red", MENU_RED);
    glutAddMenuEntry("Green", MENU_GREEN);
    glutAddMenuEntry("Blue", MENU_BLUE);
    glutAddMenuEntry("White", MENU_WHITE);

    glutCreateMenu(onMenu);  // the main menu becomes the current one
    glutAddSubMenu("Color", colorMenu);
    glutAddMenuEntry("Line", SHAPE_LINE);
    glutAddMenuEntry("Triangle", SHAPE_TRIANGLE);
    glutAddMenuEntry("Square", SHAPE_SQUARE);
    glutAddMenuEntry("Pentagon", SHAPE_PENTAGON);
    glutAddMenuEntry("Circle", SHAPE_CIRCLE);
    glutAddMenuEntry("Erase", MENU_ERASE);
    glutAddMenuEntry("", MENU_BLANK);
    glutAddMenuEntry("Quit", MENU_QUIT);
    glutAttachMenu(GLUT_RIGHT_BUTTON);
}

namespace {

void setPen(float red, float green, float blue) {
    penRed = red;
    penGreen = green;
    penBlue = blue;
}

}  // namespace

void onMenu(int value) {
    // Pen changes affect only shapes placed later, so they need no redraw.
    switch (value) {
    case MENU_RED: setPen(1.0f, 0.0f, 0.0f); break;
    case MENU_GREEN: setPen(0.0f, 1.0f, 0.0f); break;
    case MENU_BLUE: setPen(0.0f, 0.0f, 1.0f); break;
    case MENU_WHITE: setPen(1.0f, 1.0f, 1.0f); break;
    case SHAPE_LINE:
    case SHAPE_SQUARE:
    case SHAPE_PENTAGON:
    case SHAPE_CIRCLE:
    case SHAPE_TRIANGLE: penKind = value; break;
    case MENU_ERASE:
        // The slots keep their stale records; only the count says what is shown.
        shapeCount = 0;
        glutPostRedisplay();
        break;
    case MENU_QUIT: std::exit(0);
    default: break;  // the blank entry, and anything else, does nothing
    }
}

void onKeyboard(unsigned char key, int /*x*/, int /*y*/) {
    if (key == 'I') {
        circleSegments += CIRCLE_SEGMENTS_STEP;
        if (circleSegments >= CIRCLE_SEGMENTS_MAX) circleSegments = CIRCLE_SEGMENTS_MAX;
    } else if (key == 'i') {
        circleSegments -= CIRCLE_SEGMENTS_STEP;
        if (circleSegments <= CIRCLE_SEGMENTS_MIN) circleSegments = CIRCLE_SEGMENTS_MIN;
    }
    // Every key redraws, these two and all others alike.
    glutPostRedisplay();
}
