// web_floor: the floor the web page is measured against (bench/web_measure.mjs).
// An emscripten GLUT program with glsketch's window size and display mode
// whose display only clears and flushes, on emscripten's own GLUT and WebGL,
// linked with the page's options and put in the same page: what emscripten's
// runtime, GLUT and a WebGL context cost a page with no program in it.
#include <GL/glut.h>

namespace {

void onDisplay() {
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
}

}  // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_SINGLE | GLUT_RGB);
    glutInitWindowSize(640, 480);
    glutCreateWindow("web_floor");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glutDisplayFunc(onDisplay);
    glutMainLoop();
    return 0;
}
