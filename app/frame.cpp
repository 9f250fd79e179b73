#include "app/frame.h"

#include <GL/glut.h>

#include "commands/commands.h"
#include "model/drawing_state.h"
#include "render/shapes.h"

namespace {

constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;
constexpr int WINDOW_LEFT = 100;  // from the screen's left edge
constexpr int WINDOW_TOP = 150;   // from the screen's top edge
constexpr const char* WINDOW_TITLE = "OpenGL Sample  -- Quenlow";

}  // namespace

void initialize() {
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    glutInitWindowPosition(WINDOW_LEFT, WINDOW_TOP);
    glutCreateWindow(WINDOW_TITLE);
    glutSetWindowTitle(WINDOW_TITLE);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    buildMenus();  // GLUT attaches menus to the current window, so it must exist
    initializeDrawingState();
}

void onReshape(int width, int height) {
    windowHeight = height;  // placement needs it to turn the mouse's y over
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Near and far are swapped from the usual -1, 1; at depth 0 it makes no difference.
    glOrtho(0.0, static_cast<double>(width), 0.0, static_cast<double>(height), 1.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void onDisplay() {
    glClear(GL_COLOR_BUFFER_BIT);
    if (shapeCount > 0) drawShapes();
    glFlush();  // single-buffered: there is no buffer to swap
}
