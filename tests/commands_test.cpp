// The pop-up menus and the keyboard.
#include <algorithm>
#include <iterator>

#include "commands/commands.h"
#include "program_fixture.h"

using CommandsTest = ProgramTest;

TEST_F(CommandsTest, MenusHaveTheirEntriesInOrderAndTheMainOneIsOnTheRightButton) {
    // The checks below rely on creation order: the colour menu comes first, so that its id exists
    // when the main menu takes it as a submenu.
    buildMenus();

    ASSERT_EQ(recorder::menus.size(), 2u);
    const recorder::Menu& colour = recorder::menus[0];
    const recorder::Menu& main = recorder::menus[1];
    EXPECT_EQ(colour.callback, &onMenu);
    EXPECT_EQ(main.callback, &onMenu);

    struct Entry {
        std::string label;
        int value;
        bool isSubMenu;
    };
    auto entries = [](const recorder::Menu& menu) {
        std::vector<Entry> result;
        std::transform(menu.entries.begin(), menu.entries.end(), std::back_inserter(result),
                       [](const recorder::MenuEntry& e) {
                           return Entry{e.label, e.value, e.isSubMenu};
                       });
        return result;
    };
    // ASSERT_EQ leaves only this lambda, which is enough to keep the loop from indexing past a
    // shorter actual list; the checks after the call still run.
    auto expectEntries = [](const std::vector<Entry>& actual, const std::vector<Entry>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "entry " << k);
            EXPECT_EQ(actual[k].label, expected[k].label);
            EXPECT_EQ(actual[k].value, expected[k].value);
            EXPECT_EQ(actual[k].isSubMenu, expected[k].isSubMenu);
        }
    };
    expectEntries(
        entries(colour),
        {{"Red", 1, false}, {"Green", 2, false}, {"Blue", 3, false}, {"White", 4, false}});
    expectEntries(entries(main), {{"Color", colour.id, true},
                                  {"Line", 5, false},
                                  {"Triangle", 9, false},
                                  {"Square", 6, false},
                                  {"Pentagon", 7, false},
                                  {"Circle", 8, false},
                                  {"Erase", 10, false},
                                  {"", -1, false},
                                  {"Quit", 11, false}});
    EXPECT_TRUE(colour.attachedButtons.empty());
    EXPECT_EQ(main.attachedButtons, std::vector<int>{GLUT_RIGHT_BUTTON});
    EXPECT_EQ(recorder::count("glutPostRedisplay"), 0);
}

TEST_F(CommandsTest, EachMenuValueDoesWhatItsEntrySays) {
    struct Expected {
        float red, green, blue;
        ShapeKind kind;
        int count;
        int redisplays;
    };
    // Starting from a red-line pen with three shapes shown.
    const Expected unchanged = {1, 0, 0, SHAPE_LINE, 3, 0};
    // Starts from a copy of unchanged, so each case states only what its value alters, and a value
    // without a case expects no change at all.
    auto expectedFor = [&](int value) {
        Expected e = unchanged;
        switch (value) {
        case 1: e.red = 1, e.green = 0, e.blue = 0; break;
        case 2: e.red = 0, e.green = 1, e.blue = 0; break;
        case 3: e.red = 0, e.green = 0, e.blue = 1; break;
        case 4: e.red = 1, e.green = 1, e.blue = 1; break;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9: e.kind = value; break;
        case 10: e.count = 0, e.redisplays = 1; break;
        default: break;
        }
        return e;
    };
    // The range runs past the menu's values on both sides, so numbers that belong to no entry,
    // such as 0 or 12, must leave everything as it was.
    for (int value = -5; value <= 20; ++value) {
        if (value == MENU_QUIT) continue;  // ends the process; see the death test
        SCOPED_TRACE(testing::Message() << "value " << value);
        // Called again by hand because all values share one test: a pen colour or an erased table
        // left by one value would otherwise reach the next. The three clicks give a count of 3
        // only from an empty table.
        SetUp();
        click(10, 10);
        click(20, 20);
        click(30, 30);
        // A copy, not a reference: a reference would follow any change made by onMenu, and the
        // record would be compared with itself.
        const ShapeRecord before = shapes[1];
        // Each click has already asked for a redraw, so without this the count below would start
        // at three.
        recorder::reset();

        onMenu(value);

        const Expected e = expectedFor(value);
        EXPECT_EQ(penRed, e.red);
        EXPECT_EQ(penGreen, e.green);
        EXPECT_EQ(penBlue, e.blue);
        EXPECT_EQ(penKind, e.kind);
        EXPECT_EQ(shapeCount, e.count);
        EXPECT_EQ(circleSegments, 40);
        EXPECT_EQ(recorder::count("glutPostRedisplay"), e.redisplays);
        // No command touches a placed record.
        EXPECT_EQ(shapes[1].kind, before.kind);
        // Slot 1 can be read even after the erase value, since erasing lowers only the count and
        // leaves the records in their slots.
        EXPECT_EQ(shapes[1].red, before.red);
        EXPECT_EQ(shapes[1].x, before.x);
        EXPECT_EQ(shapes[1].angle, before.angle);
    }
}

TEST_F(CommandsTest, EraseKeepsPenSmoothnessAndGeneratorAndTheNextShapeTakesSlotZero) {
    onMenu(MENU_BLUE);
    onMenu(SHAPE_CIRCLE);
    onKeyboard('I', 0, 0);
    click(10, 10);
    click(20, 20);
    // Only lines draw from the generator, so the circles placed above leave it alone, and so will
    // the click after the erase.
    const uint32_t generator = randomState;

    onMenu(MENU_ERASE);

    EXPECT_EQ(penBlue, 1.0f);
    EXPECT_EQ(penKind, SHAPE_CIRCLE);
    EXPECT_EQ(circleSegments, 45);
    EXPECT_EQ(randomState, generator);
    // With the count back at 0, this click overwrites slot 0, whose x was 10.
    click(300, 200);
    EXPECT_EQ(shapeCount, 1);
    EXPECT_EQ(shapes[0].x, 300);
}

TEST_F(CommandsTest, QuitExitsWithStatusZero) {
    // The call runs in a child process, so the exit ends that child and the test program goes on
    // to check its status.
    EXPECT_EXIT(onMenu(MENU_QUIT), testing::ExitedWithCode(0), "");
}

TEST_F(CommandsTest, KeysChangeCircleSmoothnessWithinItsBounds) {
    struct Case {
        const char* keys;
        int segments;
    };
    const Case cases[] = {
        {"I", 45},
        {"IIII", 60},
        {"IIIII", 60},
        {"i", 35},
        {"iiiiiii", 5},
        {"iiiiiiii", 5},
        {"IIIIIiiiiiiiiiiiiii", 5},
        {"IIIIIiiiiiiii", 20},
        {"iI", 40},
        {"0aA jJ\x1b", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SetUp();
        int presses = 0;
        // Counts every character, including those that change nothing, because each key press is
        // expected to ask for exactly one redraw.
        for (const char* k = c.keys; *k != '\0'; ++k, ++presses)
            onKeyboard(static_cast<unsigned char>(*k), 5, 5);
        EXPECT_EQ(circleSegments, c.segments);
        EXPECT_EQ(recorder::count("glutPostRedisplay"), presses);
    }
}

TEST_F(CommandsTest, EveryKeyRedrawsAndOnlyTwoChangeAnything) {
    click(100, 100);
    // An int counter, since an unsigned char would wrap from 255 to 0 and never reach the bound.
    for (int key = 0; key < 256; ++key) {
        SCOPED_TRACE(testing::Message() << "key " << key);
        circleSegments = 40;
        recorder::reset();
        // The pointer position lies outside any window on purpose: it must have no influence on
        // what a key does.
        onKeyboard(static_cast<unsigned char>(key), -1, 99999);
        const int expected = key == 'I' ? 45 : key == 'i' ? 35 : 40;
        EXPECT_EQ(circleSegments, expected);
        // Compares the whole list of calls, so a key that made some other recorded call besides
        // the redraw would fail too.
        EXPECT_EQ(recorder::callNames(), std::vector<std::string>{"glutPostRedisplay"});
        EXPECT_EQ(shapeCount, 1);
        EXPECT_EQ(penKind, SHAPE_LINE);
        EXPECT_EQ(penRed, 1.0f);
    }
}
