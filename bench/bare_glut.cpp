// bare_glut: the floor glsketch is measured against. The same window, display
// mode, projection, callbacks and menus as glsketch, and a display that only
// clears and flushes: what freeglut and Mesa cost with no drawing program in it.
//
// So that a click can be seen in the pixels at the least cost a GLUT program
// can pay for it, a left click switches the clear colour between black and
// grey and asks for a redisplay.
//
// With the argument --lines, a click instead adds a red line 100 pixels long
// centred on it, and every display draws all of them, as glsketch draws its
// shapes. That is no floor: it tells Mesa's cost of drawing lines at all from
// the cost of glsketch's own code.
#include <GL/glut.h>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MENU_QUIT = 11;  // glsketch's value for "Quit"
constexpr int MAX_LINES = 20;
constexpr int HALF_LENGTH = 50;

bool drawsLines = false;
bool grey = false;
int lineCount = 0;
int lineX[MAX_LINES];
int lineY[MAX_LINES];  // from the bottom, as GL counts
int windowHeight = 0;

void onDisplay() {
    glClear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < lineCount; ++i) {
        glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_LINES);
        glVertex2f(static_cast<float>(lineX[i] - HALF_LENGTH), static_cast<float>(lineY[i]));
        glVertex2f(static_cast<float>(lineX[i] + HALF_LENGTH), static_cast<float>(lineY[i]));
        glEnd();
    }
    glFlush();
}

void onReshape(int width, int height) {
    windowHeight = height;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, static_cast<double>(width), 0.0, static_cast<double>(height), 1.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void onMouse(int button, int state, int x, int y) {
    if (button != GLUT_LEFT_BUTTON || state != GLUT_DOWN) return;
    if (drawsLines) {
        if (lineCount == MAX_LINES) lineCount = 0;
        lineX[lineCount] = x;
        lineY[lineCount] = windowHeight - y;
        ++lineCount;
    } else {
        grey = !grey;
        const float level = grey ? 0.5f : 0.0f;
        glClearColor(level, level, level, 0.0f);
    }
    glutPostRedisplay();
}

void onKeyboard(unsigned char /*key*/, int /*x*/, int /*y*/) {
    glutPostRedisplay();
}

void onMenu(int value) {
    if (value == MENU_QUIT) std::exit(0);
}

void buildMenus() {
    const int colorMenu = glutCreateMenu(onMenu);
    glutAddMenuEntry("Red", 1);
    glutAddMenuEntry("Green", 2);
    glutAddMenuEntry("Blue", 3);
    glutAddMenuEntry("White", 4);

    glutCreateMenu(onMenu);
    glutAddSubMenu("Color", colorMenu);
    glutAddMenuEntry("Line", 5);
    glutAddMenuEntry("Triangle", 9);
    glutAddMenuEntry("Square", 6);
    glutAddMenuEntry("Pentagon", 7);
    glutAddMenuEntry("Circle", 8);
    glutAddMenuEntry("Erase", 10);
    glutAddMenuEntry("", -1);
    glutAddMenuEntry("Quit", MENU_QUIT);
    glutAttachMenu(GLUT_RIGHT_BUTTON);
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    drawsLines = argc > 1 && std::strcmp(argv[1], "--lines") == 0;
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(100, 150);
    glutCreateWindow("OpenGL Sample  -- Quenlow");
    glutSetWindowTitle("OpenGL Sample  -- Quenlow");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    buildMenus();
    glutMouseFunc(onMouse);
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutKeyboardFunc(onKeyboard);
    glutMainLoop();
    return 0;
}
