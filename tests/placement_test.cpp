// Placing shapes with the mouse, and the generator behind line angles.
#include <cmath>

#include "commands/commands.h"
#include "program_fixture.h"

namespace {

constexpr double PI = 3.14159265358979;

// Maps a 15-bit value onto a turn: dividing by 32768, one more than the largest value, keeps the
// angle below 2 pi. For 41 it gives about 0.00786 radians, or 0.45 degrees. The sum is done in
// double and narrowed last, because the tests compare the result with the stored float exactly.
float lineAngle(int r) {
    return static_cast<float>(2.0 * r * PI / 32768.0);
}

}  // namespace

using PlacementTest = ProgramTest;

TEST_F(PlacementTest, GeneratorGivesTheSameSequenceFromStateOne) {
    // The first ten values of this generator from seed 1.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected)
        EXPECT_EQ(nextRandom(), value);
}

TEST_F(PlacementTest, GeneratorStaysIn15BitsAcrossTheStateWrap) {
    // All ones acts as -1 in arithmetic modulo 2^32, so the very first step wraps: -214013 +
    // 2531011 = 2316998, whose bits 16 to 30 give 35.
    randomState = 0xFFFFFFFFu;
    for (int i = 0; i < 1000; ++i) {
        const int r = nextRandom();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

TEST_F(PlacementTest, LeftPressPlacesAPenShapeUnderThePointerAndRedraws) {
    onMenu(MENU_BLUE);
    onMenu(SHAPE_PENTAGON);
    click(200, 100);

    ASSERT_EQ(shapeCount, 1);
    EXPECT_EQ(shapes[0].kind, SHAPE_PENTAGON);
    EXPECT_EQ(shapes[0].red, 0.0f);
    EXPECT_EQ(shapes[0].green, 0.0f);
    EXPECT_EQ(shapes[0].blue, 1.0f);
    EXPECT_EQ(shapes[0].x, 200);
    EXPECT_EQ(shapes[0].y, 380);
    // Comparing the whole list also shows that the two menu picks requested no redisplay and that
    // the press itself drew nothing.
    EXPECT_EQ(recorder::callNames(), std::vector<std::string>{"glutPostRedisplay"});
}

// The stored y is height - mouseY with no extra -1, so row 479 of 480 lands on 1 and only a y
// equal to the height would give 0.
TEST_F(PlacementTest, TurnsTheToolkitsYOverWithTheCurrentHeight) {
    struct Case {
        int height;
        int mouseY;
        int canvasY;
    };
    const Case cases[] = {
        {480, 0, 480},     // top row: centred on the top edge
        {480, 479, 1},     // bottom row
        {480, 240, 240},   // middle
        {600, 100, 500},   // after a resize
        {1, 0, 1},         // tiny window
        {480, 600, -120},  // below the window: placed, off the canvas
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << ", y " << c.mouseY);
        // Sends every click to slot 0, where the checks look; otherwise the second case would fill
        // slot 1 and the first case's record would be read again.
        shapeCount = 0;
        windowHeight = c.height;
        click(17, c.mouseY);
        EXPECT_EQ(shapes[0].x, 17);
        EXPECT_EQ(shapes[0].y, c.canvasY);
    }
}

TEST_F(PlacementTest, OnlyALeftPressPlaces) {
    struct Case {
        int button;
        int state;
        bool places;
    };
    const Case cases[] = {
        {GLUT_LEFT_BUTTON, GLUT_DOWN, true},
        {GLUT_LEFT_BUTTON, GLUT_UP, false},
        {GLUT_MIDDLE_BUTTON, GLUT_DOWN, false},
        {GLUT_MIDDLE_BUTTON, GLUT_UP, false},
        {GLUT_RIGHT_BUTTON, GLUT_DOWN, false},
        {GLUT_RIGHT_BUTTON, GLUT_UP, false},
        {3, GLUT_DOWN, false},  // wheel up
        {4, GLUT_DOWN, false},  // wheel down
        {-1, GLUT_DOWN, false},
        {GLUT_LEFT_BUTTON, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << ", state " << c.state);
        // Run again by hand because all cases share one test: the counts and the generator state
        // checked below must start afresh for each.
        SetUp();
        onMouse(c.button, c.state, 10, 10);
        EXPECT_EQ(shapeCount, c.places ? 1 : 0);
        EXPECT_EQ(recorder::count("glutPostRedisplay"), c.places ? 1 : 0);
        // The starting pen is a line, so a placement draws one value and moves the state from 1 to
        // 2745024; an ignored event must leave it at 1.
        EXPECT_EQ(randomState == 1u, !c.places);
        if (!c.places) {
            EXPECT_EQ(shapes[0].kind, 0);
        }
    }
}

TEST_F(PlacementTest, TheFirstLineTakes41AndIsPracticallyHorizontal) {
    click(320, 240);
    EXPECT_EQ(shapes[0].kind, SHAPE_LINE);
    EXPECT_EQ(shapes[0].angle, lineAngle(41));
    EXPECT_LT(shapes[0].angle, 0.5 * PI / 180.0);
}

TEST_F(PlacementTest, OnlyLinesDrawFromTheGenerator) {
    // A square first; the line after it still gets the generator's first value.
    onMenu(SHAPE_SQUARE);
    click(100, 100);
    EXPECT_EQ(randomState, 1u);
    onMenu(SHAPE_LINE);
    click(200, 100);
    click(300, 100);
    EXPECT_EQ(shapes[1].angle, lineAngle(41));
    EXPECT_EQ(shapes[2].angle, lineAngle(18467));
}

TEST_F(PlacementTest, OtherKindsLeaveTheSlotsOldAngleAlone) {
    click(100, 100);  // a line in slot 0
    const float oldAngle = shapes[0].angle;
    onMenu(MENU_ERASE);
    onMenu(SHAPE_CIRCLE);
    click(150, 150);  // a circle reuses slot 0
    EXPECT_EQ(shapes[0].kind, SHAPE_CIRCLE);
    // Erasing only empties the count, and placing a circle writes no angle, so the line's value
    // survives both.
    EXPECT_EQ(shapes[0].angle, oldAngle);
}

TEST_F(PlacementTest, TheTwentyFirstPlacementStartsTheTableOver) {
    for (int i = 0; i < MAX_SHAPES; ++i)
        click(10 * i, 10);
    EXPECT_EQ(shapeCount, 20);

    onMenu(MENU_GREEN);
    onMenu(SHAPE_TRIANGLE);
    click(400, 300);
    // The full table is emptied before the new shape is stored, hence 1 and not 21.
    EXPECT_EQ(shapeCount, 1);
    EXPECT_EQ(shapes[0].kind, SHAPE_TRIANGLE);
    EXPECT_EQ(shapes[0].x, 400);
    EXPECT_EQ(shapes[0].green, 1.0f);
    // The old records stay in their slots, unseen.
    EXPECT_EQ(shapes[1].kind, SHAPE_LINE);
    EXPECT_EQ(shapes[1].x, 10);
    EXPECT_EQ(recorder::count("glutPostRedisplay"), 21);
}

TEST_F(PlacementTest, NeitherEraseNorTheWrapResetsTheGenerator) {
    for (int i = 0; i < MAX_SHAPES; ++i)
        click(i, 0);  // 20 values drawn
    click(0, 0);      // wraps: the 21st value
    onMenu(MENU_ERASE);
    click(0, 0);  // the 22nd value

    uint32_t state = 1;
    int value = 0;
    // 20 placements, the wrapping one and the one after the erase make 22 draws. The first step
    // gives 2745024, and 2745024 >> 16 is 41.
    for (int i = 0; i < 22; ++i) {
        state = state * 214013u + 2531011u;
        value = static_cast<int>((state >> 16) & 0x7FFF);
    }
    EXPECT_EQ(randomState, state);
    EXPECT_EQ(shapes[0].angle, lineAngle(value));
}
