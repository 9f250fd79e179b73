/*
 * Defines GL and GLUT functions that draw nothing and append their name and arguments to one
 * shared call log. Callbacks and menus are also kept as data, so a test can inspect them or invoke
 * a callback itself. The query functions read the log afterwards, and primitives() rebuilds the
 * drawn shapes by replaying it from the start. All of this state is global and grows until reset()
 * clears it, so a test that needs a clean log has to call that first.
 */
#include "gl_recorder.h"

#include <GL/glut.h>
#include <algorithm>
#include <iterator>

namespace recorder {

std::vector<Call> calls;
std::vector<Menu> menus;
int* initArgc = nullptr;
char** initArgv = nullptr;
void (*mouseFunc)(int, int, int, int) = nullptr;
void (*displayFunc)() = nullptr;
void (*reshapeFunc)(int, int) = nullptr;
void (*keyboardFunc)(unsigned char, int, int) = nullptr;

namespace {

// The menu that entries and buttons are added to. 0 means none, since ids start at 1 and
// findMenu(0) therefore finds nothing.
int currentMenu = 0;

// A null text is stored as an empty string, because building a std::string from a null pointer is
// undefined.
void record(const char* name, std::vector<double> args = {}, const char* text = nullptr) {
    calls.push_back(Call{name, std::move(args), text ? text : ""});
}

// Returns a pointer into the menus vector, valid only until the next glutCreateMenu() or reset(),
// or null for an unknown id.
Menu* findMenu(int id) {
    const auto found =
        std::find_if(menus.begin(), menus.end(), [id](const Menu& menu) { return menu.id == id; });
    return found == menus.end() ? nullptr : &*found;
}

}  // namespace

// Menu ids restart from 1 as well, because they are derived from the size of the emptied list.
void reset() {
    calls.clear();
    menus.clear();
    currentMenu = 0;
    initArgc = nullptr;
    initArgv = nullptr;
    mouseFunc = nullptr;
    displayFunc = nullptr;
    reshapeFunc = nullptr;
    keyboardFunc = nullptr;
}

std::vector<std::string> callNames() {
    std::vector<std::string> names;
    names.reserve(calls.size());
    std::transform(calls.begin(), calls.end(), std::back_inserter(names),
                   [](const Call& call) { return call.name; });
    return names;
}

int count(const std::string& name) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const Call& call) { return call.name == name; }));
}

std::vector<Primitive> primitives() {
    // Replays the calls the way GL keeps its current colour and width.
    std::vector<Primitive> result;
    // White and width 1 are GL's own initial values. A colour set before the last reset() is no
    // longer in the log, so the replay starts from these again.
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float width = 1.0f;
    bool open = false;
    for (const Call& call : calls) {
        if (call.name == "glColor3f") {
            for (int i = 0; i < 3; ++i)
                colour[i] = static_cast<float>(call.args[i]);
        } else if (call.name == "glLineWidth") {
            width = static_cast<float>(call.args[0]);
        } else if (call.name == "glBegin") {
            // Colour and width are copied here, so a glColor3f inside the block affects only the
            // primitives after it. A block with no glEnd is still returned.
            result.push_back(Primitive{
                static_cast<GLenum>(call.args[0]), colour[0], colour[1], colour[2], width, {}});
            open = true;
        } else if (call.name == "glVertex2f" && open) {
            // The check on open drops vertices outside a block and also ensures that result has an
            // element for back().
            result.back().vertices.push_back(
                Vertex{static_cast<float>(call.args[0]), static_cast<float>(call.args[1])});
        } else if (call.name == "glEnd") {
            open = false;
        }
    }
    return result;
}

}  // namespace recorder

using recorder::record;

// GLUT ---------------------------------------------------------------------

void glutInit(int* pargc, char** argv) {
    // Only the pointers are kept, so a test can check that the program passed its own argc and
    // argv. pargc is read below and must not be null.
    recorder::initArgc = pargc;
    recorder::initArgv = argv;
    record("glutInit", {static_cast<double>(*pargc)});
}
void glutInitDisplayMode(unsigned int mode) {
    // The cast is required: inside braces, converting an integer to double counts as narrowing and
    // would not compile.
    record("glutInitDisplayMode", {double(mode)});
}
void glutInitWindowSize(int w, int h) {
    record("glutInitWindowSize", {double(w), double(h)});
}
void glutInitWindowPosition(int x, int y) {
    record("glutInitWindowPosition", {double(x), double(y)});
}
int glutCreateWindow(const char* title) {
    record("glutCreateWindow", {}, title);
    return 1;
}
void glutSetWindowTitle(const char* title) {
    record("glutSetWindowTitle", {}, title);
}
void glutMainLoop() {
    // Returns at once, where the real GLUT would enter its event loop, so the caller's code after
    // it runs.
    record("glutMainLoop");
}
void glutPostRedisplay() {
    // Only logged: the display callback is not run, so a test that wants a frame has to draw it
    // itself.
    record("glutPostRedisplay");
}

void glutMouseFunc(void (*callback)(int, int, int, int)) {
    recorder::mouseFunc = callback;
    record("glutMouseFunc");
}
void glutDisplayFunc(void (*callback)()) {
    recorder::displayFunc = callback;
    record("glutDisplayFunc");
}
void glutReshapeFunc(void (*callback)(int, int)) {
    recorder::reshapeFunc = callback;
    record("glutReshapeFunc");
}
void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
    recorder::keyboardFunc = callback;
    record("glutKeyboardFunc");
}

int glutCreateMenu(void (*callback)(int)) {
    // The first menu gets 1 and the second 2. Ids stay unique because menus are removed only all
    // at once, by reset().
    const int id = static_cast<int>(recorder::menus.size()) + 1;
    recorder::menus.push_back(recorder::Menu{id, callback, {}, {}});
    // As in GLUT, the new menu becomes the current one, so entries added from here on go to it and
    // not to an earlier menu.
    recorder::currentMenu = id;
    record("glutCreateMenu", {double(id)});
    return id;
}
void glutAddMenuEntry(const char* label, int value) {
    // With no current menu the entry is attached to nothing, but the call is still logged.
    if (recorder::Menu* menu = recorder::findMenu(recorder::currentMenu))
        menu->entries.push_back(recorder::MenuEntry{label, value, false});
    record("glutAddMenuEntry", {double(value)}, label);
}
void glutAddSubMenu(const char* label, int subMenu) {
    // The submenu's id is stored as given, without checking that such a menu exists.
    if (recorder::Menu* menu = recorder::findMenu(recorder::currentMenu))
        menu->entries.push_back(recorder::MenuEntry{label, subMenu, true});
    record("glutAddSubMenu", {double(subMenu)}, label);
}
void glutAttachMenu(int button) {
    if (recorder::Menu* menu = recorder::findMenu(recorder::currentMenu))
        menu->attachedButtons.push_back(button);
    record("glutAttachMenu", {double(button)});
}

// GL -----------------------------------------------------------------------

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    record("glClearColor", {r, g, b, a});
}
void glClear(GLbitfield mask) {
    record("glClear", {double(mask)});
}
void glFlush() {
    record("glFlush");
}
void glMatrixMode(GLenum mode) {
    record("glMatrixMode", {double(mode)});
}
void glLoadIdentity() {
    record("glLoadIdentity");
}
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    record("glViewport", {double(x), double(y), double(w), double(h)});
}
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    record("glOrtho", {l, r, b, t, n, f});
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
    record("glColor3f", {r, g, b});
}
void glLineWidth(GLfloat width) {
    record("glLineWidth", {width});
}
void glBegin(GLenum mode) {
    record("glBegin", {double(mode)});
}
void glEnd() {
    record("glEnd");
}
void glVertex2f(GLfloat x, GLfloat y) {
    // Widening a float to double is exact, so primitives() gets back the very same value when it
    // narrows it, and tests can compare coordinates for equality.
    record("glVertex2f", {x, y});
}
