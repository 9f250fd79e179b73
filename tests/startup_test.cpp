// The state a fresh process starts with, and what initialize() sets up. This
// binary holds one test only, so the program-wide variables are untouched.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include "app/frame.h"
#include "gl_recorder.h"
#include "model/drawing_state.h"
#include "model/placement.h"

TEST(Startup, InitializeOpensTheWindowBuildsMenusAndSetsTheInitialState) {
    // Before the toolkit reports a size, and before any placement.
    EXPECT_EQ(windowHeight, 0);
    EXPECT_EQ(randomState, 1u);

    initialize();

    const std::vector<std::string> expected = {
        "glutInitDisplayMode", "glutInitWindowSize", "glutInitWindowPosition", "glutCreateWindow",
        "glutSetWindowTitle",  "glClearColor",       "glMatrixMode",           "glutCreateMenu",
        "glutAddMenuEntry",    "glutAddMenuEntry",   "glutAddMenuEntry",       "glutAddMenuEntry",
        "glutCreateMenu",      "glutAddSubMenu",     "glutAddMenuEntry",       "glutAddMenuEntry",
        "glutAddMenuEntry",    "glutAddMenuEntry",   "glutAddMenuEntry",       "glutAddMenuEntry",
        "glutAddMenuEntry",    "glutAddMenuEntry",   "glutAttachMenu"};
    ASSERT_EQ(recorder::callNames(), expected);

    const auto& calls = recorder::calls;
    EXPECT_EQ(calls[0].args, std::vector<double>{GLUT_SINGLE | GLUT_RGB});
    EXPECT_EQ(calls[0].args, std::vector<double>{0});
    EXPECT_EQ(calls[1].args, (std::vector<double>{640, 480}));
    EXPECT_EQ(calls[2].args, (std::vector<double>{100, 150}));
    EXPECT_EQ(calls[3].text, "OpenGL Sample  -- Quenlow");
    EXPECT_EQ(calls[4].text, "OpenGL Sample  -- Quenlow");
    EXPECT_EQ(calls[5].args, (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(calls[6].args, std::vector<double>{GL_PROJECTION});

    // No redisplay of its own: the toolkit's first reshape and display follow.
    EXPECT_EQ(recorder::count("glutPostRedisplay"), 0);

    for (const ShapeRecord& slot : shapes) {
        EXPECT_EQ(slot.kind, 0);
        EXPECT_EQ(slot.red, 0.0f);
        EXPECT_EQ(slot.green, 0.0f);
        EXPECT_EQ(slot.blue, 0.0f);
        EXPECT_EQ(slot.x, -1);
        EXPECT_EQ(slot.y, -1);
        EXPECT_EQ(slot.angle, 0.0f);
    }
    EXPECT_EQ(shapeCount, 0);
    EXPECT_EQ(penKind, SHAPE_LINE);
    EXPECT_EQ(penRed, 1.0f);
    EXPECT_EQ(penGreen, 0.0f);
    EXPECT_EQ(penBlue, 0.0f);
    EXPECT_EQ(circleSegments, 40);
    EXPECT_EQ(windowHeight, 0);  // still left to the first reshape
    EXPECT_EQ(randomState, 1u);
}
