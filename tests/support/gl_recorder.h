// A recording stand-in for exactly the GL 1.1 and GLUT functions glsketch
// calls. Linked in place of libGL and freeglut, it keeps every call with its
// arguments so that a test can assert what was drawn and what was asked of
// the toolkit, without a display.
#pragma once

#include <GL/gl.h>
#include <string>
#include <vector>

namespace recorder {

// One call into GL or GLUT: its name, numeric arguments in order, and the
// text argument where the function takes one (titles, menu labels).
struct Call {
    std::string name;
    std::vector<double> args;
    std::string text;
};

struct Vertex {
    float x;
    float y;
};

// One glBegin..glEnd block, with the colour and line width current at glBegin.
struct Primitive {
    GLenum mode;
    float red;
    float green;
    float blue;
    float lineWidth;
    std::vector<Vertex> vertices;
};

struct MenuEntry {
    std::string label;
    int value;  // the submenu's id for a submenu entry
    bool isSubMenu;
};

struct Menu {
    int id;
    void (*callback)(int);
    std::vector<MenuEntry> entries;
    std::vector<int> attachedButtons;
};

extern std::vector<Call> calls;
extern std::vector<Menu> menus;  // in order of creation; ids count from 1

// What the program handed to the toolkit.
extern int* initArgc;
extern char** initArgv;
extern void (*mouseFunc)(int, int, int, int);
extern void (*displayFunc)();
extern void (*reshapeFunc)(int, int);
extern void (*keyboardFunc)(unsigned char, int, int);

// Forgets everything recorded so far.
void reset();

// The names of the recorded calls, in order.
std::vector<std::string> callNames();

// How many calls of this name were recorded.
int count(const std::string& name);

// The glBegin..glEnd blocks recorded so far, in order.
std::vector<Primitive> primitives();

}  // namespace recorder
