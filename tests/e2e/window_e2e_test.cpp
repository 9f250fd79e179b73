// The window itself: how it opens, how it takes a resize, how the program ends.
#include "session.h"

namespace e2e {
namespace {

using Start = Session;

TEST_F(Start, OpensOneBlackWindowWithItsTitleSizeAndPlace) {
    // The place is the window's outer corner: with no window manager, the
    // window itself on Linux, the frame a Windows program draws under Wine.
    const xdriver::Geometry outside = xdriver::windowGeometry(display, titled);
    EXPECT_EQ(outside.x, WINDOW_X);
    EXPECT_EQ(outside.y, WINDOW_Y);
    const xdriver::Geometry where = geometry();
    EXPECT_EQ(where.width, WINDOW_WIDTH);
    EXPECT_EQ(where.height, WINDOW_HEIGHT);
    // The window was found by this exact title; read it back from the server all the same.
    EXPECT_EQ(xdriver::windowTitle(display, titled), WINDOW_TITLE);
    EXPECT_TRUE(xdriver::findMenuWindows(display).empty()) << "a menu is open at start-up";

    xdriver::Image shown;
    ASSERT_TRUE(xdriver::grabStable(display, window, shown)) << "the window never settled";
    ASSERT_EQ(shown.width, WINDOW_WIDTH);
    ASSERT_EQ(shown.height, WINDOW_HEIGHT);
    EXPECT_EQ(countLit(shown), 0) << "the start-up picture is not all black; "
                                  << savePicture(shown, "start");
}

using Resize = Session;

TEST_F(Resize, ShapesKeepTheirPlaceFromTheLowerLeftAndTheirSizeAndClicksStillLandUnderThePointer) {
    std::vector<Shape> shapes;
    ASSERT_NO_FATAL_FAILURE(placeTopAndBottomShapes(shapes));
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "before the resize"));
    const xdriver::Image before = picture;

    constexpr int WIDTH = 800;
    constexpr int HEIGHT = 600;
    resize(WIDTH, HEIGHT);
    ASSERT_TRUE(xdriver::waitUntil([&] {
        const xdriver::Geometry where = geometry();
        return where.width == WIDTH && where.height == HEIGHT;
    })) << "the window did not take the size 800x600";
    // Same canvas coordinates: the same distance from the lower-left corner.
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "after growing the window to 800x600"));

    // Pixel for pixel, the old picture sits in the lower-left corner of the new one.
    const int rise = HEIGHT - WINDOW_HEIGHT;
    int different = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const bool old = x < WINDOW_WIDTH && y >= rise;
            const std::uint32_t expected = old ? before.at(x, y - rise) : BLACK;
            if (picture.at(x, y) != expected) ++different;
        }
    }
    EXPECT_EQ(different, 0) << "pixels differ from the old picture anchored at the lower-left "
                               "corner; "
                            << savePicture(before, "before") << "; "
                            << savePicture(picture, "after");

    // The pointer's y now counts from a taller window's top.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(TRIANGLE));
    Point centre = placeAt(Point{700, 120});
    shapes.push_back(Shape{TRIANGLE, RED, centre.x, centre.y});
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "a click in the grown window"));
    centre = placeAt(Point{400, 540});
    shapes.push_back(Shape{TRIANGLE, RED, centre.x, centre.y});
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "a click low in the grown window"));
}

using Quit = Session;

TEST_F(Quit, EndsWithStatusZeroAndNothingIsPrintedInAWholeSession) {
    ASSERT_NO_FATAL_FAILURE(chooseColour(GREEN_ENTRY));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(CIRCLE));
    const Point centre = placeAt(gridPoint(6));
    ASSERT_NO_FATAL_FAILURE(typeKeys("Ii5"));
    ASSERT_NO_FATAL_FAILURE(
        expectPicture({Shape{CIRCLE, GREEN, centre.x, centre.y, 0.0, 40}}, "before quitting"));
    resize(700, 500);
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(BLANK));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(ERASE));
    ASSERT_NO_FATAL_FAILURE(expectPicture({}, "after \"Erase\""));

    ASSERT_NO_FATAL_FAILURE(quit());
    EXPECT_EQ(xdriver::readFile(program.stdoutPath), "") << "in " << program.stdoutPath;
    EXPECT_EQ(xdriver::readFile(program.stderrPath), "") << "in " << program.stderrPath;
}

}  // namespace
}  // namespace e2e
