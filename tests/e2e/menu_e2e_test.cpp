// The pop-up menu and its colour submenu, chosen as a person chooses them.
#include "session.h"

namespace e2e {
namespace {

using Menu = Session;

// The colour is chosen once for five kinds, so each later shape relies on the program keeping it.
// The whole list is compared after every placement, so a new colour that repainted older shapes
// would fail at that step.
TEST_F(Menu, EveryKindInEveryColourAppearsUnderThePointerAndEarlierShapesKeepTheirColours) {
    const MainEntry kinds[] = {LINE, TRIANGLE, SQUARE, PENTAGON, CIRCLE};
    const ColourEntry colours[] = {RED_ENTRY, GREEN_ENTRY, BLUE_ENTRY, WHITE_ENTRY};
    std::vector<Shape> shapes;
    int lines = 0;
    for (const ColourEntry colour : colours) {
        ASSERT_NO_FATAL_FAILURE(chooseColour(colour));
        for (const MainEntry kind : kinds) {
            ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kind));
            // The count of shapes so far picks the grid point: red takes 0 to 4, green 5 to 9, up
            // to 19 for the white circle.
            const Point centre = placeAt(gridPoint(static_cast<int>(shapes.size())));
            Shape shape{kind, COLOUR_OF_ENTRY[colour], centre.x, centre.y};
            // Counts lines alone, not shapes: the lines at grid points 0, 5, 10 and 15 take
            // lineAngle(0) to lineAngle(3).
            if (kind == LINE) shape.angle = lineAngle(lines++);
            if (kind == CIRCLE) shape.circleSides = 40;
            shapes.push_back(shape);
            ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "after placing a " + describe(shape)));
        }
    }
}

TEST_F(Menu, TheBlankEntryChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(chooseColour(BLUE_ENTRY));
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SQUARE));
    const Point first = placeAt(gridPoint(0));
    ASSERT_NO_FATAL_FAILURE(expectPicture({Shape{SQUARE, BLUE, first.x, first.y}}, "a square"));

    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(BLANK));
    // Checked before the next click, so that an exit is reported as one and not as a wrong
    // picture.
    ASSERT_TRUE(xdriver::isRunning(program)) << "the blank entry ended the program";

    // The picture and the pen are as they were.
    const Point second = placeAt(gridPoint(7));
    ASSERT_NO_FATAL_FAILURE(expectPicture(
        {Shape{SQUARE, BLUE, first.x, first.y}, Shape{SQUARE, BLUE, second.x, second.y}},
        "a click after choosing the blank entry"));
}

}  // namespace
}  // namespace e2e
