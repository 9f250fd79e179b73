// The projection kept in step with the window, and the frame cycle.
#include "app/frame.h"
#include "commands/commands.h"
#include "program_fixture.h"

using FrameTest = ProgramTest;

TEST_F(FrameTest, ReshapeKeepsOneUnitPerPixelFromTheLowerLeft) {
    struct Case {
        int width;
        int height;
    };
    const Case cases[] = {{640, 480}, {1024, 768}, {1, 1}, {0, 0}, {333, 77}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Starting each size from an empty recording lets the fixed indexes below refer to this
        // reshape alone.
        recorder::reset();
        onReshape(c.width, c.height);
        EXPECT_EQ(windowHeight, c.height);
        // An assertion that stops the test, since the indexing below needs all six calls to be
        // there.
        ASSERT_EQ(recorder::callNames(),
                  (std::vector<std::string>{"glViewport", "glMatrixMode", "glLoadIdentity",
                                            "glOrtho", "glMatrixMode", "glLoadIdentity"}));
        const auto& calls = recorder::calls;
        EXPECT_EQ(calls[0].args, (std::vector<double>{0, 0, double(c.width), double(c.height)}));
        EXPECT_EQ(calls[1].args, std::vector<double>{GL_PROJECTION});
        // Left 0 and bottom 0 put the origin in the lower-left corner; right and top equal to the
        // window size make one unit one pixel.
        EXPECT_EQ(calls[3].args,
                  (std::vector<double>{0, double(c.width), 0, double(c.height), 1.0, -1.0}));
        // The modelview matrix must be left current, so that later matrix calls don't alter the
        // projection.
        EXPECT_EQ(calls[4].args, std::vector<double>{GL_MODELVIEW});
    }
}

TEST_F(FrameTest, ResizeMovesNoShapeAndTheNextClickLandsUnderThePointer) {
    onReshape(640, 480);
    click(100, 380);  // canvas (100, 100)
    onReshape(800, 600);
    EXPECT_EQ(shapes[0].y, 100);  // same distance from the lower-left corner
    // The same window point now lies higher above the bottom edge: 600 - 380 = 220, where it was
    // 480 - 380 = 100.
    click(100, 380);
    EXPECT_EQ(shapes[1].y, 220);
}

TEST_F(FrameTest, DisplayClearsDrawsTheShownShapesAndFlushes) {
    struct Case {
        int placed;
        int erasedAfter;  // shapes placed after an erase; -1 for no erase
        size_t primitives;
    };
    // Twenty shapes are all shown, while the 21st click leaves only itself.
    const Case cases[] = {{0, -1, 0}, {1, -1, 1}, {20, -1, 20}, {21, -1, 1}, {5, 0, 0}, {5, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.placed << " placed, " << c.erasedAfter << " after");
        // GoogleTest runs SetUp once per test, not per case. Without this call the shape of the
        // second case would count towards the 20 of the third.
        SetUp();
        for (int i = 0; i < c.placed; ++i)
            click(i, i);
        if (c.erasedAfter >= 0) {
            onMenu(MENU_ERASE);
            for (int i = 0; i < c.erasedAfter; ++i)
                click(i, i);
        }
        // Drops what the clicks and the menu recorded, so the first and last calls below are those
        // of onDisplay.
        recorder::reset();

        onDisplay();

        const auto names = recorder::callNames();
        ASSERT_GE(names.size(), 2u);
        EXPECT_EQ(names.front(), "glClear");
        EXPECT_EQ(recorder::calls.front().args, std::vector<double>{GL_COLOR_BUFFER_BIT});
        EXPECT_EQ(names.back(), "glFlush");
        EXPECT_EQ(recorder::primitives().size(), c.primitives);
        // A redisplay requested while drawing would make GLUT redraw without end.
        EXPECT_EQ(recorder::count("glutPostRedisplay"), 0);
        if (c.primitives == 0) {
            EXPECT_EQ(names.size(), 2u);  // nothing beyond the clear
        }
    }
}
