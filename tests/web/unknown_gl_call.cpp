// Makes every GL call that the page's GL (web/gl11.js) implements, and one it
// does not, glRotatef: linking it for the page must fail, on glRotatef alone.
// tests/web/gl_layer.test.mjs builds it (target glsketch_web_unknown_gl_call).
#include <GL/gl.h>

int main() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glColor3f(1.0f, 1.0f, 1.0f);
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    glVertex2f(0.0f, 0.0f);
    glEnd();
    glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    glFlush();
    return static_cast<int>(glGetError());
}
