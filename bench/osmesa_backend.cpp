// The display benchmarks against real Mesa, drawing offscreen with OSMesa
// into a 640x480 RGBA buffer: the frame as the rasteriser really costs it.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "backend.h"

namespace {

constexpr int CANVAS_WIDTH = 640;
constexpr int CANVAS_HEIGHT = 480;

std::vector<unsigned char> canvas(CANVAS_WIDTH* CANVAS_HEIGHT * 4);

}  // namespace

void startBackend() {
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
    if (context == nullptr ||
        !OSMesaMakeCurrent(context, canvas.data(), GL_UNSIGNED_BYTE, CANVAS_WIDTH, CANVAS_HEIGHT)) {
        std::fprintf(stderr, "OSMesa could not make a %dx%d RGBA context\n", CANVAS_WIDTH,
                     CANVAS_HEIGHT);
        std::exit(1);
    }
}

void finishFrame() {
    // onDisplay ends with glFlush, which only starts the rasteriser; waiting
    // here counts the pixels actually written.
    glFinish();
}

std::string backendDescription() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string("OSMesa: ") + (renderer ? renderer : "?") + ", OpenGL " +
           (version ? version : "?");
}
