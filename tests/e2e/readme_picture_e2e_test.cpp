// The picture at the top of the README: the real program's window with every
// kind of shape in every colour, and its pop-up menu open. The test draws it
// again and fails when the committed picture no longer matches, pixel for
// pixel: under Xvfb, Mesa renders the same events into the same pixels every
// time.
//
// scripts/readme_picture.sh writes a new picture instead: it runs this test
// with GLSKETCH_WRITE_README_PICTURE=1.
#include <cstdlib>
#include <iostream>

#include "session.h"

namespace e2e {
namespace {

// A row of kinds per colour, centres in window coordinates, leaving the
// window's right strip for the menu.
constexpr MainEntry KIND_OF_COLUMN[] = {LINE, TRIANGLE, SQUARE, PENTAGON, CIRCLE};
constexpr int KINDS = 5;
constexpr int COLUMN_LEFT = 54;
constexpr int COLUMN_STEP = 104;
constexpr int ROW_TOP = 60;
constexpr int ROW_STEP = 120;
// Where the right button opens the menu, in window coordinates: its top-left corner.
constexpr Point MENU_AT{536, 126};

class ReadmePicture : public Session {
  protected:
    // Every kind in every colour, a row of kinds per colour; checked with the
    // same rules as every other picture of the end-to-end tests.
    void drawEveryShape() {
        std::vector<Shape> shapes;
        int lines = 0;
        for (int row = 0; row < COLOUR_ENTRIES; ++row) {
            ASSERT_NO_FATAL_FAILURE(chooseColour(static_cast<ColourEntry>(row)));
            for (int column = 0; column < KINDS; ++column) {
                const MainEntry kind = KIND_OF_COLUMN[column];
                ASSERT_NO_FATAL_FAILURE(chooseFromMenu(kind));
                const Point centre =
                    placeAt(Point{COLUMN_LEFT + COLUMN_STEP * column, ROW_TOP + ROW_STEP * row});
                Shape shape{kind, COLOUR_OF_ENTRY[row], centre.x, centre.y};
                if (shape.kind == LINE) shape.angle = lineAngle(lines++);
                if (shape.kind == CIRCLE) shape.circleSides = 40;
                shapes.push_back(shape);
            }
        }
        ASSERT_NO_FATAL_FAILURE(expectPicture(shapes, "every kind in every colour"));
    }

    // Opens the menu in the window's free strip and points at "Circle", the
    // kind chosen last, so the menu shows with an entry lit. (The colour
    // submenu would reach beyond the window.)
    void showMenu() {
        xdriver::Geometry menu;
        ASSERT_NO_FATAL_FAILURE(openMenu(menu, MENU_AT));
        const xdriver::Geometry where = geometry();
        const int shapesEnd = where.x + COLUMN_LEFT + COLUMN_STEP * (KINDS - 1) + RADIUS;
        ASSERT_GT(menu.x, shapesEnd) << "the menu covers the shapes; open it further right";
        ASSERT_LE(menu.x + menu.width, where.x + where.width)
            << "the menu reaches beyond the window; open it further left";
        ASSERT_LE(menu.y + menu.height, where.y + where.height)
            << "the menu reaches below the window; open it higher";
        // Moving over the menu also has it drawn whole: a menu just opened may
        // still show stale contents.
        int x = 0;
        int y = 0;
        xdriver::menuEntryCentre(menu, CIRCLE, MAIN_ENTRIES, x, y);
        desktop->hoverPointer(x, y);
        // A menu can be on the screen a while before it is drawn (under
        // emulation, long enough for two grabs to agree): wait for the entry
        // to show lit, white to its right end past the word.
        ASSERT_TRUE(xdriver::waitUntil([&] {
            const xdriver::Image screen = xdriver::grabWindow(display, DefaultRootWindow(display));
            return screen.width > 0 && screen.at(menu.x + menu.width - 4, y) == WHITE;
        })) << "the menu never showed \"Circle\" lit";
    }

    // The window as the screen shows it, menus included.
    void grabWindowArea(xdriver::Image& picture) {
        xdriver::Image screen;
        ASSERT_TRUE(xdriver::grabStable(display, DefaultRootWindow(display), screen))
            << "the screen kept changing";
        picture = xdriver::crop(screen, geometry());
    }
};

TEST_F(ReadmePicture, ShowsWhatTheProgramDraws) {
    if (!programPlatform().menusInTheReadmeFont)
        GTEST_SKIP() << "the README's picture shows the open menu, which freeglut for Windows "
                        "draws in another font (BothBuilds compares the canvas)";
    ASSERT_NO_FATAL_FAILURE(drawEveryShape());
    ASSERT_NO_FATAL_FAILURE(showMenu());
    xdriver::Image drawn;
    ASSERT_NO_FATAL_FAILURE(grabWindowArea(drawn));

    const std::string committedPath = GLSKETCH_README_PICTURE;
    const char* write = std::getenv("GLSKETCH_WRITE_README_PICTURE");
    std::string error;
    if (write != nullptr && std::string(write) == "1") {
        ASSERT_TRUE(xdriver::writePng(drawn, committedPath, error)) << error;
        std::cout << "wrote " << committedPath << "\n";
    } else {
        xdriver::Image committed;
        ASSERT_TRUE(readPng(committedPath, committed, error)) << error;
        const std::string difference = describeDifference(committed, drawn);
        EXPECT_EQ(difference, "")
            << committedPath << " no longer shows what the program draws; "
            << savePicture(drawn, "drawn")
            << ". If the change is meant, run scripts/readme_picture.sh and commit the picture.";
    }
    // Close the menu with a click on a free spot, which places nothing, so
    // that the session ends with "Quit" as every other does.
    ASSERT_NO_FATAL_FAILURE(clickAt(Point{WINDOW_WIDTH - 10, WINDOW_HEIGHT - 10}));
    ASSERT_TRUE(xdriver::waitUntil([&] { return xdriver::findMenuWindows(display).empty(); }))
        << "the menu stayed open after a click outside it";
}

}  // namespace
}  // namespace e2e
