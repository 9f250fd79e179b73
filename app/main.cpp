// glsketch: place outline shapes in a window with the mouse.
//
// The program is a handful of GLUT callbacks around program-wide state. Start
// reading here, then:
//   model/drawing_state.h  the shape table and the pen: all the state there is
//   model/placement.cpp    a left click places a shape (onMouse)
//   app/frame.cpp          the window, the projection and the redraw (onDisplay)
//   render/shapes.cpp      how each shape becomes GL line primitives
//   commands/commands.cpp  the pop-up menu and the keys "I" and "i"
//
// Callbacks only change state and ask for a redisplay; nothing is drawn
// outside onDisplay, which redraws the whole picture from the table.
#include <GL/glut.h>

#include "app/frame.h"
#include "commands/commands.h"
#include "model/placement.h"

int main(int argc, char** argv) {
    glutInit(&argc, argv);  // GLUT takes its own options; glsketch has none
    initialize();
    glutMouseFunc(onMouse);
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutKeyboardFunc(onKeyboard);
    glutMainLoop();  // never returns: "Quit" or closing the window ends the process
    return 0;
}
