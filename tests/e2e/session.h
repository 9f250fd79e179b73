// One glsketch session on a desktop of its own, as a GoogleTest fixture, and
// the geometry that says where a placed shape's pixels must be.
//
// Each test gets its own desktop (desktop.h: a private Xvfb, unless the
// fixture asks for another) and its own glsketch process, so no test sees
// another's window, menus or picture. The fixture's steps say what a person
// does; the desktop carries each to the program. Steps that can fail stop the
// test; call them inside ASSERT_NO_FATAL_FAILURE. Whenever a check of the picture fails,
// the picture is written as a PNG under the build tree and named in the message.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop.h"
#include "xdriver.h"

namespace e2e {

constexpr const char* WINDOW_TITLE = "OpenGL Sample  -- Quenlow";
constexpr int WINDOW_X = 100;
constexpr int WINDOW_Y = 150;
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;

constexpr std::uint32_t BLACK = 0x000000;
constexpr std::uint32_t RED = 0xFF0000;
constexpr std::uint32_t GREEN = 0x00FF00;
constexpr std::uint32_t BLUE = 0x0000FF;
constexpr std::uint32_t WHITE = 0xFFFFFF;

// The pop-up menu as a person sees it, top to bottom.
enum MainEntry { COLOR, LINE, TRIANGLE, SQUARE, PENTAGON, CIRCLE, ERASE, BLANK, QUIT };
constexpr int MAIN_ENTRIES = 9;
enum ColourEntry { RED_ENTRY, GREEN_ENTRY, BLUE_ENTRY, WHITE_ENTRY };
constexpr int COLOUR_ENTRIES = 4;
constexpr std::uint32_t COLOUR_OF_ENTRY[COLOUR_ENTRIES] = {RED, GREEN, BLUE, WHITE};

constexpr int RADIUS = 50;  // of polygons and circles; half a line's length

// The first draws of the program's pseudo-random sequence, one per line placed
// since start-up; a line's angle is draw × 2π / 32768.
constexpr int LINE_DRAWS[] = {41,    18467, 6334,  26500, 19169, 15724, 11478,
                              29358, 26962, 24464, 5705,  28145, 23281, 16827};
double lineAngle(int lineNumber);  // of the lineNumber-th line placed (from 0)

// A shape that should be in the picture. The centre is in canvas coordinates:
// pixels from the window's lower-left corner, y up.
struct Shape {
    MainEntry kind;  // LINE, TRIANGLE, SQUARE, PENTAGON or CIRCLE
    std::uint32_t colour;
    int x;
    int y;
    double angle = 0.0;   // lines only
    int circleSides = 0;  // circles only: the segment count when last drawn
};

std::string describe(const Shape& shape);

// What is wrong with the picture, when it should show exactly these shapes on
// black: every outline drawn one pixel wide in its colour, within
// rasterisation tolerance of where the geometry puts it, and no other pixel
// lit. Empty when it is right.
// Corners follow the program's look: a polygon or circle of n sides has a
// corner at every multiple of 360/n degrees, so the square stands on a corner.
std::vector<std::string> pictureProblems(const xdriver::Image& picture,
                                         const std::vector<Shape>& shapes);

// Whether the pixels around the shape (its box and a small margin) are the
// same in both pictures. Both pictures must be of the same size.
bool sameAround(const xdriver::Image& a, const xdriver::Image& b, const Shape& shape);

// Lit pixels of the picture.
int countLit(const xdriver::Image& picture);

// Centres for up to 20 shapes in the 640x480 window, in window coordinates
// (y from the top), spaced so that no two shapes touch and clear of the
// strip at the right edge where the menu is opened.
struct Point {
    int x;
    int y;
};
Point gridPoint(int i);

class Session : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The desktop this fixture's sessions run on: by default a bare Xvfb, or
    // Windows under Wine for the Windows build (makePlainDesktop).
    virtual std::unique_ptr<Desktop> makeDesktop() { return makePlainDesktop(); }

    // Starts glsketch and waits for its window to show and turn black. Under a
    // window manager the window is the client inside its frame.
    void launch();
    // Chooses "Quit" and checks that the process ends with status 0 having
    // written nothing. Every test's session ends so, unless a step failed.
    void quit();
    // Checks that the program wrote nothing to standard output or error.
    void expectSilent() const;
    // Waits for the program to end, as after "Quit", by another way that the
    // test took (how): status 0, having written nothing.
    void expectEnded(const std::string& how);
    // Places a line and checks it, opens the menu when menuOpen, then runs end,
    // which ends the program some way (how), and checks it ended as above.
    void expectEndedBy(const std::string& how, bool menuOpen, const std::function<void()>& end);

    // Sends the left, middle or right button at a point in window coordinates.
    void clickAt(Point point, unsigned button = 1);
    // Moves the pointer to a point in window coordinates.
    void pointAt(Point point);
    // Left click that places a shape; returns the shape's centre in canvas coordinates.
    Point placeAt(Point point);
    // Places lines near the top-left corner, in the middle and near the
    // bottom-right corner, and checks after each that it lies under the pointer.
    void expectClicksLandUnderThePointer();
    // The canvas point under a window point, for the window's present height.
    Point canvasPoint(Point point);
    // A red square near the top-left corner and a red line near the bottom,
    // whose places tell whether a new window size keeps the picture anchored
    // at the lower left; adds them to shapes.
    void placeTopAndBottomShapes(std::vector<Shape>& shapes);

    // Right click near the top-right corner, so the menu stays clear of the shapes,
    // then choose the entry and wait for the menu to close.
    void chooseFromMenu(MainEntry entry);
    void chooseColour(ColourEntry entry);

    // Opens the main menu with the right button, by default near the window's
    // top-right corner; gives its place on the screen.
    void openMenu(xdriver::Geometry& mainMenu);
    void openMenu(xdriver::Geometry& mainMenu, Point at);
    // Hovers the entry, clicks it and waits for every menu to close.
    void clickMenuEntry(const xdriver::Geometry& menu, int entry, int entries);

    // Gives the window a new size, as the desktop lets a person do.
    void resize(int width, int height);

    // Moves the pointer into the window, where the keyboard focus follows it, and types.
    void typeKeys(const std::string& keys);

    // Waits until the picture shows exactly these shapes, on two grabs in a row.
    // Fails the test, with the problems and the picture, at the bound.
    void expectPicture(const std::vector<Shape>& shapes, const std::string& what,
                       xdriver::Milliseconds bound = xdriver::DEFAULT_BOUND);
    // Waits until the pixels around every one of these shapes differ from before.
    void expectChangedAround(const xdriver::Image& before, const std::vector<Shape>& shapes,
                             const std::string& what);

    // Writes the picture next to the test output; returns what to say about it.
    std::string savePicture(const xdriver::Image& image, const std::string& label);

    // Where the window shows the picture, on the screen.
    xdriver::Geometry geometry() const { return xdriver::windowGeometry(display, window); }

    std::unique_ptr<Desktop> desktop;
    Display* display = nullptr;  // the desktop's connection to the program's display
    xdriver::Process program;
    // The window titled WINDOW_TITLE, and the window inside it that shows the
    // picture: the same window, unless the program draws a frame of its own
    // (as a Windows program does under Wine).
    Window titled = 0;
    Window window = 0;
    // The executable that launch() starts, and its arguments.
    std::string executable = xdriver::programPath();
    std::vector<std::string> arguments;
    xdriver::Image picture;    // the last picture expectPicture accepted
    bool quitChecked = false;  // quit() has ended this launch's program
    int launches = 0;
    int pictures = 0;
    std::string outputPrefix;  // the folder and the test's name
};

}  // namespace e2e
