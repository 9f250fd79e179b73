// The offscreen benchmark has GL but no toolkit. The display path calls no
// GLUT function, but the objects of the program's library that hold it also
// hold start-up, menus and placement, which do; the linker needs these names.
// Reaching one means a benchmark ran more than the display path.
#include <GL/glut.h>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void noToolkit(const char* function) {
    std::fprintf(stderr, "%s called in the offscreen benchmark, which has no toolkit\n", function);
    std::abort();
}

}  // namespace

void glutInitDisplayMode(unsigned int) {
    noToolkit("glutInitDisplayMode");
}
void glutInitWindowSize(int, int) {
    noToolkit("glutInitWindowSize");
}
void glutInitWindowPosition(int, int) {
    noToolkit("glutInitWindowPosition");
}
int glutCreateWindow(const char*) {
    noToolkit("glutCreateWindow");
}
void glutSetWindowTitle(const char*) {
    noToolkit("glutSetWindowTitle");
}
void glutPostRedisplay() {
    noToolkit("glutPostRedisplay");
}
int glutCreateMenu(void (*)(int)) {
    noToolkit("glutCreateMenu");
}
void glutAddMenuEntry(const char*, int) {
    noToolkit("glutAddMenuEntry");
}
void glutAddSubMenu(const char*, int) {
    noToolkit("glutAddSubMenu");
}
void glutAttachMenu(int) {
    noToolkit("glutAttachMenu");
}
