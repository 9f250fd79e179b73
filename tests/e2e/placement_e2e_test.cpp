// Placing shapes with the left button: where they land, the fixed sequence of
// line angles, the twenty-shape picture, "Erase", and presses that place nothing.
#include "session.h"

namespace e2e {
namespace {

using Placement = Session;

// expectPicture leaves the grab that passed in picture, so the loop below measures the same pixels
// the outline check accepted. The box starts inside out, which lets the first lit pixel set all
// four sides.
TEST_F(Placement, FirstClickDrawsARedNearlyHorizontalLineAHundredPixelsLongCentredOnThePointer) {
    const Point pointer{320, 240};
    const Point centre = placeAt(pointer);
    ASSERT_NO_FATAL_FAILURE(
        expectPicture({Shape{LINE, RED, centre.x, centre.y, lineAngle(0)}}, "the first click"));

    // Measured straight from the pixels as well.
    int left = picture.width;
    int right = -1;
    int top = picture.height;
    int bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.at(x, y) == BLACK) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Saved only when a check fails: gtest builds a failure message only then.
    auto where = [&] { return savePicture(picture, "first-line"); };
    // Both ends of the box are lit pixels, hence the + 1. The slack of 2 allows for an end pixel
    // the rasteriser leaves out.
    EXPECT_NEAR(right - left + 1, 2 * RADIUS, 2) << where();
    EXPECT_LE(bottom - top + 1, 2)
        << "a line under half a degree rises less than a pixel; " << where();
    // A pixel covers one unit to the right of its index, so the box ends at right + 1: lit columns
    // 270 to 369 have their middle at (270 + 369 + 1) / 2 = 320.
    EXPECT_NEAR((left + right + 1) / 2.0, pointer.x, 1.0) << where();
    EXPECT_NEAR((top + bottom + 1) / 2.0, pointer.y, 1.0) << where();
}

TEST_F(Placement, TheSecondAndThirdClicksDrawTheNextLinesOfTheFixedSequence) {
    std::vector<Shape> lines;
    const Point pointers[] = {{160, 120}, {480, 120}, {320, 360}};
    for (const Point pointer : pointers) {
        const Point centre = placeAt(pointer);
        // The size is read before the push, so the clicks take angles 0, 1 and 2, while the
        // message below counts from 1.
        lines.push_back(
            Shape{LINE, RED, centre.x, centre.y, lineAngle(static_cast<int>(lines.size()))});
        ASSERT_NO_FATAL_FAILURE(
            expectPicture(lines, "click " + std::to_string(lines.size()) + " of three"));
    }
}

TEST_F(Placement, TwoRunsOfTheSameSessionGiveByteIdenticalPixels) {
    // An ASSERT inside the lambda only leaves the lambda, so each call is wrapped to stop the test
    // as well.
    auto session = [&](xdriver::Image& result) {
        std::vector<Shape> shapes;
        for (int i : {3, 11, 17}) {
            const Point centre = placeAt(gridPoint(i));
            shapes.push_back(
                Shape{LINE, RED, centre.x, centre.y, lineAngle(static_cast<int>(shapes.size()))});
        }
        ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "three clicks"));
        ASSERT_TRUE(xdriver::grabStable(display, window, result));
    };
    xdriver::Image first;
    xdriver::Image second;
    ASSERT_NO_FATAL_FAILURE(session(first));
    ASSERT_NO_FATAL_FAILURE(quit());
    // A new process starts the angle sequence over, and so does the fresh shapes vector in the
    // lambda. launch() also replaces window, which the second grab reads.
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(session(second));
    EXPECT_TRUE(first == second) << savePicture(first, "first-run") << "; "
                                 << savePicture(second, "second-run");
}

TEST_F(Placement, WhereShapesOverlapTheLaterOneShows) {
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SQUARE));
    const Point centre = placeAt(gridPoint(7));
    ASSERT_NO_FATAL_FAILURE(
        expectPicture({Shape{SQUARE, RED, centre.x, centre.y}}, "a red square"));
    ASSERT_NO_FATAL_FAILURE(chooseColour(GREEN_ENTRY));
    placeAt(gridPoint(7));
    // The red square is left out of the list on purpose: a red pixel still showing would lie on no
    // expected outline of its colour and fail the check.
    ASSERT_NO_FATAL_FAILURE(
        expectPicture({Shape{SQUARE, GREEN, centre.x, centre.y}}, "a green square on the red one"));
}

TEST_F(Placement, TwentyPlacementsShowTwentyShapesAndTheTwentyFirstShowsOnlyItself) {
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SQUARE));
    std::vector<Shape> shapes;
    // Indices 0 to 19 fill the grid's four rows of five, and each square has a cell to itself, so
    // a missing one cannot hide behind another.
    for (int i = 0; i < 20; ++i) {
        const Point centre = placeAt(gridPoint(i));
        shapes.push_back(Shape{SQUARE, RED, centre.x, centre.y});
    }
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "twenty placements"));

    // In another colour, on top of an old square, so that nothing old can hide.
    ASSERT_NO_FATAL_FAILURE(chooseColour(BLUE_ENTRY));
    const Point centre = placeAt(gridPoint(12));
    ASSERT_NO_FATAL_FAILURE(
        expectPicture({Shape{SQUARE, BLUE, centre.x, centre.y}}, "the 21st placement"));
}

TEST_F(Placement, EraseEmptiesTheCanvasAndTheNextClickShowsOneShape) {
    ASSERT_NO_FATAL_FAILURE(chooseColour(GREEN_ENTRY));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(PENTAGON));
    std::vector<Shape> shapes;
    for (int i : {0, 8, 16}) {
        const Point centre = placeAt(gridPoint(i));
        shapes.push_back(Shape{PENTAGON, GREEN, centre.x, centre.y});
    }
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "three pentagons"));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(ERASE));
    // With no shapes expected, a single lit pixel is enough to fail.
    ASSERT_NO_FATAL_FAILURE(expectPicture({}, "after \"Erase\""));

    // The pen survives the erasing.
    const Point centre = placeAt(gridPoint(12));
    ASSERT_NO_FATAL_FAILURE(expectPicture({Shape{PENTAGON, GREEN, centre.x, centre.y}},
                                          "the first click after \"Erase\""));
}

TEST_F(Placement, AMiddleClickAndALeftReleasePlaceNothing) {
    // Nothing is checked yet, because waiting cannot prove that a shape will not come. The
    // ordinary click at the end settles it.
    ASSERT_NO_FATAL_FAILURE(clickAt(gridPoint(0), 2));

    // Pressed at one point, released at another: only the press places a shape.
    ASSERT_NO_FATAL_FAILURE(pointAt(gridPoint(6)));
    desktop->pressButton(1);
    ASSERT_NO_FATAL_FAILURE(pointAt(gridPoint(12)));
    desktop->releaseButton(1);

    // Handled after all of the above, so its picture shows what they did.
    const Point pressed = canvasPoint(gridPoint(6));
    const Point last = placeAt(gridPoint(18));
    // The angles count as well as the places: a line placed by the middle click or the release
    // would be a stray outline, and would also push the last click on to a later angle.
    ASSERT_NO_FATAL_FAILURE(expectPicture({Shape{LINE, RED, pressed.x, pressed.y, lineAngle(0)},
                                           Shape{LINE, RED, last.x, last.y, lineAngle(1)}},
                                          "a middle click, a left press and release, a click"));
}

}  // namespace
}  // namespace e2e
