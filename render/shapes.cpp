#include "render/shapes.h"

#include <GL/gl.h>
#include <cmath>

#include "model/drawing_state.h"

namespace {

constexpr double PI = 3.14159265358979;
constexpr double TWO_PI = 6.28318530717958;

// Sides of a closed outline; circles follow the canvas-wide smoothness.
std::int32_t sidesOf(ShapeKind kind) {
    switch (kind) {
    case SHAPE_SQUARE: return 4;
    case SHAPE_PENTAGON: return 5;
    case SHAPE_TRIANGLE: return 3;
    default: return circleSegments;
    }
}

}  // namespace

void drawShapes() {
    for (std::int32_t i = 0; i < shapeCount; ++i) {
        const ShapeRecord& shape = shapes[i];
        glColor3f(shape.red, shape.green, shape.blue);
        glLineWidth(1.0f);
        if (shape.kind == SHAPE_LINE)
            drawLineShape(i);
        else
            drawPolygonShape(i);
    }
}

void drawLineShape(std::int32_t i) {
    const ShapeRecord& shape = shapes[i];
    const double a = shape.angle;
    const float cx = static_cast<float>(shape.x);
    const float cy = static_cast<float>(shape.y);

    // Trigonometry in double; GL gets single-precision coordinates.
    glBegin(GL_LINES);
    glVertex2f(static_cast<float>(std::cos(a) * SHAPE_RADIUS + cx),
               static_cast<float>(std::sin(a) * SHAPE_RADIUS + cy));
    glVertex2f(static_cast<float>(std::cos(a + PI) * SHAPE_RADIUS + cx),
               static_cast<float>(std::sin(a + PI) * SHAPE_RADIUS + cy));
    glEnd();
}

void drawPolygonShape(std::int32_t i) {
    const ShapeRecord& shape = shapes[i];
    const std::int32_t n = sidesOf(shape.kind);
    const float step = static_cast<float>(TWO_PI / n);

    // The first corner sits at angle step, not 0: this is what stands the
    // square on a corner. n + 1 vertices bring the strip back to the first
    // corner and close the outline. The angle is summed in single precision.
    glBegin(GL_LINE_STRIP);
    float a = step;
    for (std::int32_t j = 0; j <= n; ++j) {
        glVertex2f(static_cast<float>(std::cos(static_cast<double>(a)) * SHAPE_RADIUS + shape.x),
                   static_cast<float>(std::sin(static_cast<double>(a)) * SHAPE_RADIUS + shape.y));
        a += step;
    }
    glEnd();
}
