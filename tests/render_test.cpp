// How shape records become GL primitives.
#include <cmath>

#include "commands/commands.h"
#include "program_fixture.h"
#include "render/shapes.h"

namespace {

// A triangle corner at 120 degrees on a radius of 50 lies 50 * cos = -25 across and 50 * sin = 25
// * ROOT3, about 43.3, up. That gives the 75 and 100 + 25 * ROOT3 used below.
const float ROOT3 = std::sqrt(3.0f);
constexpr double PI = 3.14159265358979323846;  // M_PI is POSIX, not C++: Windows' headers lack it

// Puts one record in slot i directly, bypassing placement.
void putShape(int i, ShapeKind kind, int x, int y, float angle = 0.0f) {
    // The colour is fixed at white. shapeCount is left alone, so the caller must raise it before
    // drawShapes() will reach the slot.
    shapes[i] = ShapeRecord{kind, 1.0f, 1.0f, 1.0f, x, y, angle};
}

// Order matters as well as position: the lists are compared index by index, so the same outline
// walked the other way round fails.
void expectVertices(const std::vector<recorder::Vertex>& actual,
                    const std::vector<recorder::Vertex>& expected) {
    // A fatal assertion returns from this helper only. It keeps the loop from indexing past a
    // shorter list, while the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "vertex " << k);
        EXPECT_NEAR(actual[k].x, expected[k].x, 1e-3);
        EXPECT_NEAR(actual[k].y, expected[k].y, 1e-3);
    }
}

}  // namespace

using RenderTest = ProgramTest;

TEST_F(RenderTest, OutlinesHaveTheirCornersWhereTheyBelong) {
    struct Case {
        const char* name;
        ShapeKind kind;
        float angle;
        GLenum mode;
        std::vector<recorder::Vertex> vertices;
    };
    // Every case is centred on (100, 100) and reaches 50 from there, so the line at angle 0 runs
    // from 100 + 50 = 150 to 100 - 50 = 50.
    const Case cases[] = {
        {"line at angle 0", SHAPE_LINE, 0.0f, GL_LINES, {{150, 100}, {50, 100}}},
        {"line at a right angle",
         SHAPE_LINE,
         static_cast<float>(3.14159265358979 / 2),
         GL_LINES,
         {{100, 150}, {100, 50}}},
        // Stands on a corner: up, left, down, right, and back up to close.
        {"square",
         SHAPE_SQUARE,
         0.0f,
         GL_LINE_STRIP,
         {{100, 150}, {50, 100}, {100, 50}, {150, 100}, {100, 150}}},
        // A corner straight to the right of the centre.
        {"triangle",
         SHAPE_TRIANGLE,
         0.0f,
         GL_LINE_STRIP,
         {{75, 100 + 25 * ROOT3}, {75, 100 - 25 * ROOT3}, {150, 100}, {75, 100 + 25 * ROOT3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp() runs once per test, not once per case. Without this the second case would still
        // hold the first one's primitive and fail the size check.
        recorder::reset();
        putShape(0, c.kind, 100, 100, c.angle);
        shapeCount = 1;
        drawShapes();
        const auto drawn = recorder::primitives();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].mode, c.mode);
        expectVertices(drawn[0].vertices, c.vertices);
    }
}

TEST_F(RenderTest, PentagonAndCirclesHaveCornersAtMultiplesOfTheirStep) {
    struct Case {
        ShapeKind kind;
        int segments;
        int sides;
    };
    // The pentagon is drawn with 40 segments set, to show that its five sides don't depend on
    // circleSegments. A circle with 5 segments must give the same corners.
    const Case cases[] = {{SHAPE_PENTAGON, 40, 5},
                          {SHAPE_CIRCLE, 5, 5},
                          {SHAPE_CIRCLE, 40, 40},
                          {SHAPE_CIRCLE, 60, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", segments " << c.segments);
        recorder::reset();
        circleSegments = c.segments;
        putShape(0, c.kind, 300, 200);
        shapeCount = 1;
        drawShapes();
        const auto drawn = recorder::primitives();
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].mode, static_cast<GLenum>(GL_LINE_STRIP));
        std::vector<recorder::Vertex> expected;
        // The first vertex lies one step past angle 0 and the last repeats it to close the strip.
        // With 5 sides, k = 1 is 72 degrees and k = 6 is 432, the same direction, which makes six
        // vertices.
        for (int k = 1; k <= c.sides + 1; ++k) {
            const double a = 2 * PI * k / c.sides;
            expected.push_back({float(300 + 50 * std::cos(a)), float(200 + 50 * std::sin(a))});
        }
        expectVertices(drawn[0].vertices, expected);
    }
}

TEST_F(RenderTest, CircleAnglesAreSummedInSinglePrecision) {
    // At 60 segments the single-precision running sum drifts measurably from
    // k * step; the last vertex shows whether the sum is kept in float.
    circleSegments = 60;
    // Centred on the origin, the vertex is the bare offset. Adding a centre such as 300 would
    // round away the low bits that the exact comparison below relies on.
    putShape(0, SHAPE_CIRCLE, 0, 0);
    shapeCount = 1;
    drawShapes();
    const float step = static_cast<float>(6.28318530717958 / 60);
    float sum = 0.0f;
    // 61 additions, because the closing vertex of a 60-segment circle is drawn at the 61st step.
    for (int k = 0; k < 61; ++k)
        sum += step;
    const auto last = recorder::primitives()[0].vertices.back();
    // Compared exactly, so the order of rounding counts: the float sum is widened, cosine and
    // product are taken in double, and the result is narrowed once.
    EXPECT_EQ(last.x, static_cast<float>(std::cos(static_cast<double>(sum)) * 50));
    EXPECT_EQ(last.y, static_cast<float>(std::sin(static_cast<double>(sum)) * 50));
}

TEST_F(RenderTest, EachShapeSetsItsColourAndWidthOldestFirst) {
    windowHeight = 480;
    // The square is placed before any colour is picked, so it shows the starting pen colour,
    // expected to be red.
    onMenu(SHAPE_SQUARE);
    click(100, 100);
    onMenu(MENU_GREEN);
    onMenu(SHAPE_LINE);
    click(200, 200);
    onMenu(MENU_WHITE);
    onMenu(SHAPE_CIRCLE);
    click(300, 300);
    // Drops the calls made while placing, so that the counts below cover drawShapes() alone. The
    // shapes themselves are not held in the recorder.
    recorder::reset();

    drawShapes();

    const auto drawn = recorder::primitives();
    ASSERT_EQ(drawn.size(), 3u);
    struct Expected {
        GLenum mode;
        float red, green, blue;
        size_t vertices;
    };
    // Vertex counts include the closing point: 4 + 1 for the square and 40 + 1 for the circle. The
    // line has just its two ends.
    const Expected expected[] = {
        {GL_LINE_STRIP, 1, 0, 0, 5}, {GL_LINES, 0, 1, 0, 2}, {GL_LINE_STRIP, 1, 1, 1, 41}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "shape " << i);
        EXPECT_EQ(drawn[i].mode, expected[i].mode);
        EXPECT_EQ(drawn[i].red, expected[i].red);
        EXPECT_EQ(drawn[i].green, expected[i].green);
        EXPECT_EQ(drawn[i].blue, expected[i].blue);
        EXPECT_EQ(drawn[i].lineWidth, 1.0f);
        EXPECT_EQ(drawn[i].vertices.size(), expected[i].vertices);
    }
    // primitives() itself starts from white and width 1, so the checks above could pass for a
    // shape that set neither. Counting the calls shows that each was issued three times.
    EXPECT_EQ(recorder::count("glColor3f"), 3);
    EXPECT_EQ(recorder::count("glLineWidth"), 3);
    EXPECT_EQ(recorder::count("glBegin"), recorder::count("glEnd"));
}

TEST_F(RenderTest, EveryCircleFollowsTheCurrentSmoothness) {
    onMenu(SHAPE_CIRCLE);
    click(100, 100);
    click(300, 300);
    // Pressed after both circles are placed: two presses take 40 segments to 50, hence 51
    // vertices, which shows that the segment count is read when drawing, not stored with the
    // shape.
    onKeyboard('I', 0, 0);
    onKeyboard('I', 0, 0);
    recorder::reset();

    drawShapes();

    for (const auto& circle : recorder::primitives())
        EXPECT_EQ(circle.vertices.size(), 51u);
}

TEST_F(RenderTest, StaleSlotsBeyondTheCountAreNotDrawn) {
    for (int i = 0; i < MAX_SHAPES; ++i)
        putShape(i, SHAPE_TRIANGLE, i, i);
    // Every slot holds a drawable triangle, so only the count can limit the result to two.
    shapeCount = 2;
    drawShapes();
    const auto drawn = recorder::primitives();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_NEAR(drawn[1].vertices[2].x, 1 + 50, 1e-3);  // slot 1's corner to the right
}
