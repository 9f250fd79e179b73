#include "both_builds.h"

namespace e2e {

void BothBuilds::playScene(std::vector<Shape>& shapes) {
    shapes.clear();
    int lines = 0;
    auto place = [&](MainEntry kind, std::uint32_t colour, Point point) {
        const Point centre = placeAt(point);
        const double angle = kind == LINE ? lineAngle(lines++) : 0.0;
        shapes.push_back(Shape{kind, colour, centre.x, centre.y, angle});
    };
    ASSERT_NO_FATAL_FAILURE(chooseColour(RED_ENTRY));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(LINE));
    place(LINE, RED, gridPoint(0));
    place(LINE, RED, gridPoint(5));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(TRIANGLE));
    place(TRIANGLE, RED, gridPoint(1));
    ASSERT_NO_FATAL_FAILURE(chooseColour(GREEN_ENTRY));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SQUARE));
    place(SQUARE, GREEN, gridPoint(2));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(PENTAGON));
    place(PENTAGON, GREEN, gridPoint(3));
    ASSERT_NO_FATAL_FAILURE(chooseColour(BLUE_ENTRY));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(CIRCLE));
    place(CIRCLE, BLUE, gridPoint(7));
    place(CIRCLE, BLUE, gridPoint(8));
    ASSERT_NO_FATAL_FAILURE(chooseColour(WHITE_ENTRY));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(TRIANGLE));
    // Over the green square and the blue circle, drawn after them.
    place(TRIANGLE, WHITE, Point{gridPoint(2).x + 40, gridPoint(2).y + 30});
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(LINE));
    place(LINE, WHITE, gridPoint(11));
    place(LINE, WHITE, Point{gridPoint(8).x + 30, gridPoint(8).y});
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(PENTAGON));
    // The keys before the last click: a circle of 45 or 55 sides passes for
    // one of 50, but the pentagon shows only once every key is handled.
    ASSERT_NO_FATAL_FAILURE(typeKeys("IIIi"));
    place(PENTAGON, WHITE, gridPoint(12));
    for (Shape& shape : shapes) {
        if (shape.kind == CIRCLE) shape.circleSides = 50;
    }
    ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "the scene"));
}

void BothBuilds::expectTheSameSceneAs(const std::vector<std::string>& command,
                                      const std::string& label) {
    // The fixture started this machine's build: no wrapper is set for this test.
    ASSERT_EQ(executable, GLSKETCH_EXE);
    std::vector<Shape> shapes;
    ASSERT_NO_FATAL_FAILURE(playScene(shapes));
    const xdriver::Image onLinux = picture;
    ASSERT_NO_FATAL_FAILURE(quit());

    executable = command.front();
    arguments.assign(command.begin() + 1, command.end());
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(playScene(shapes));
    const xdriver::Image onOther = picture;

    EXPECT_EQ(describeDifference(onLinux, onOther), "")
        << "between the builds; " << savePicture(onLinux, "linux") << "; "
        << savePicture(onOther, label);
}

}  // namespace e2e
