// Linked into glsketch in the sanitizer build only.
//
// At exit freeglut closes the display, and Mesa unloads its GL driver with
// it, before LeakSanitizer looks at the heap. What the driver still held then
// hangs from a library that is gone, and is reported without a library name
// that a suppression could match. Keeping every library loaded until the
// process ends lets LeakSanitizer see that the driver still holds it.
#include <dlfcn.h>

extern "C" int dlclose(void* /*handle*/) noexcept {
    return 0;
}
