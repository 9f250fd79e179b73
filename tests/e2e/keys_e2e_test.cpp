// The keys "I" and "i" change every circle on the canvas at once; other keys
// change nothing.
#include "session.h"

namespace e2e {
namespace {

using Keys = Session;

// Walks one set of circles through 40, 60, 20 and 5 sides. Each stage starts from the picture the
// previous one left, so the order of the key presses matters.
TEST_F(Keys, CapitalAndSmallIMakeEveryCircleSmootherAndCoarserWithinFiveToSixtySides) {
    std::vector<Shape> circles;
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(CIRCLE));
    // One grid spot for each colour: the loop below indexes this array up to COLOUR_ENTRIES, so a
    // further colour needs a further spot here.
    const int circleSpots[] = {0, 2, 10, 12};
    for (int c = 0; c < COLOUR_ENTRIES; ++c) {
        ASSERT_NO_FATAL_FAILURE(chooseColour(static_cast<ColourEntry>(c)));
        const Point centre = placeAt(gridPoint(circleSpots[c]));
        circles.push_back(Shape{CIRCLE, COLOUR_OF_ENTRY[c], centre.x, centre.y});
    }
    // A square, which no key may touch, and later squares that show when the
    // program has handled every key typed before them.
    ASSERT_NO_FATAL_FAILURE(chooseFromMenu(SQUARE));
    std::vector<Shape> squares;
    auto placeSquare = [&](int spot) {
        const Point centre = placeAt(gridPoint(spot));
        squares.push_back(Shape{SQUARE, WHITE, centre.x, centre.y});
    };
    placeSquare(6);
    // Reads squares when called, so a marker square placed later is expected too. The circles are
    // copied, and each call sets its own side count on the copies.
    auto picturedWith = [&](int sides) {
        std::vector<Shape> shapes = squares;
        for (Shape circle : circles) {
            circle.circleSides = sides;
            shapes.push_back(circle);
        }
        return shapes;
    };
    // Compares against the current picture, so it has to follow the expectPicture that waits for
    // the marker square.
    auto expectUnchangedCircles = [&](const xdriver::Image& before, const std::string& what) {
        for (const Shape& circle : circles) {
            EXPECT_TRUE(sameAround(before, picture, circle))
                << what << " changed the " << describe(circle) << "; "
                << savePicture(before, "before") << "; " << savePicture(picture, "after");
        }
    };
    ASSERT_NO_FATAL_FAILURE(expectPicture(picturedWith(40), "four circles and a square"));

    const xdriver::Image at40 = picture;
    // Each press adds five sides: 40 + 4 * 5 = 60, the upper limit.
    ASSERT_NO_FATAL_FAILURE(typeKeys("IIII"));
    ASSERT_NO_FATAL_FAILURE(expectChangedAround(at40, circles, "four presses of \"I\""));
    ASSERT_NO_FATAL_FAILURE(expectPicture(picturedWith(60), "after four presses of \"I\""));

    const xdriver::Image at60 = picture;
    // A fifth step would give 65, so the count must stay at 60. With no change to wait for, the
    // new square marks the key as handled.
    ASSERT_NO_FATAL_FAILURE(typeKeys("I"));
    placeSquare(14);
    ASSERT_NO_FATAL_FAILURE(expectPicture(picturedWith(60), "a fifth \"I\", then a click"));
    expectUnchangedCircles(at60, "a fifth \"I\" at the smoothest circles");

    // Eight steps down from 60 give 60 - 8 * 5 = 20. Had the fifth "I" been counted past the
    // limit, this would end at 25.
    ASSERT_NO_FATAL_FAILURE(typeKeys("iiiiiiii"));
    ASSERT_NO_FATAL_FAILURE(expectChangedAround(at60, circles, "eight presses of \"i\""));
    ASSERT_NO_FATAL_FAILURE(expectPicture(picturedWith(20), "after eight presses of \"i\""));

    const xdriver::Image at20 = picture;
    ASSERT_NO_FATAL_FAILURE(typeKeys("5xq J"));
    placeSquare(18);
    ASSERT_NO_FATAL_FAILURE(expectPicture(picturedWith(20), "other keys, then a click"));
    expectUnchangedCircles(at20, "keys other than \"I\" and \"i\"");

    // Down to five sides, when a circle has a pentagon's corners.
    ASSERT_NO_FATAL_FAILURE(typeKeys("iii"));
    ASSERT_NO_FATAL_FAILURE(expectChangedAround(at20, circles, "three more presses of \"i\""));
    ASSERT_NO_FATAL_FAILURE(expectPicture(picturedWith(5), "circles at five sides"));

    const xdriver::Image at5 = picture;
    // Another step would leave 0 sides, so the circles must stay pentagons.
    ASSERT_NO_FATAL_FAILURE(typeKeys("i"));
    placeSquare(16);
    ASSERT_NO_FATAL_FAILURE(expectPicture(picturedWith(5), "one more \"i\", then a click"));
    expectUnchangedCircles(at5, "an \"i\" at the coarsest circles");
}

}  // namespace
}  // namespace e2e
