// A GLUT program for the page's GL tests: it sets GL state that differs
// from GL's defaults once, at start (a clear colour other than black, a
// viewport smaller than the window, a line width of 3 and a projection),
// and draws with it in every frame. So the frame drawn after the browser
// gave back a lost WebGL context shows whether gl11.js put that state back.
// The window's title is glsketch's, which the tests wait for.
#include <GL/glut.h>

namespace {

void onDisplay() {
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 0.0f);
    glBegin(GL_LINES);
    glVertex2f(20.0f, 20.0f);
    glVertex2f(380.0f, 280.0f);
    glEnd();
    glColor3f(0.0f, 1.0f, 1.0f);
    glBegin(GL_LINE_STRIP);
    glVertex2f(10.0f, 290.0f);
    glVertex2f(200.0f, 150.0f);
    glVertex2f(390.0f, 290.0f);
    glEnd();
    glFlush();
}

void onMouse(int, int, int, int) {}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(640, 480);
    glutCreateWindow("OpenGL Sample  -- Quenlow");
    glutSetWindowTitle("OpenGL Sample  -- Quenlow");
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glViewport(40, 30, 400, 300);
    glLineWidth(3.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 400.0, 0.0, 300.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glutDisplayFunc(onDisplay);
    glutMouseFunc(onMouse);
    glutMainLoop();
    return 0;
}
