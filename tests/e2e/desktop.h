// The desktop on which a person meets glsketch, in one shape for every test.
//
// A test says what a person does: point here, click, type "I", click the
// frame's close button. The desktop decides how that reaches the program:
// XTest on a bare Xvfb or under openbox, sway's seat and a virtual keyboard,
// mutter's remote desktop or KWin's fake input on Wayland, Windows' own frame when the program is
// the Windows build under Wine. Windows, menus and pixels are always read from the X display that
// the program runs on (an Xvfb, or the compositor's Xwayland), through display().
//
// Start reading at Desktop; the makers at the end give each kind.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "xdriver.h"

namespace e2e {

class Desktop {
  public:
    Desktop() = default;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    virtual ~Desktop() = default;

    // "Xvfb", "openbox", "sway", "mutter", "KWin", "Wine": for messages.
    virtual std::string name() const = 0;

    // Brings the desktop up, with its logs next to outputPrefix, and opens
    // display(). False, with what failed in error, when it cannot (CMake's
    // configure checks that the programs it runs are there).
    virtual bool start(const std::string& outputPrefix, std::string& error) = 0;
    // Ends, by PID, everything start() started, and closes display(). Safe
    // after a failed start and when called twice.
    virtual void stop() = 0;
    // The X display that programs are started on.
    virtual std::string displayName() const = 0;
    // A connection to that display, for finding windows and reading pixels.
    Display* display() const { return connection; }
    // Closes that connection before stop(), as a test must before it ends the
    // display under the program: Xlib ends a process whose connection breaks.
    void disconnect();

    // ---- A person's hands: screen coordinates of the display ----------------
    virtual void movePointer(int x, int y) = 0;
    // Arrives at the point in two small moves, so that a menu sees motion on
    // the entry there and highlights it.
    void hoverPointer(int x, int y);
    // X's button numbers: 1 left, 2 middle, 3 right.
    virtual void pressButton(unsigned button) = 0;
    virtual void releaseButton(unsigned button) = 0;
    void clickButton(unsigned button);
    // Types the character to the window with the keyboard focus, with Shift
    // where the layout needs it. False when no key types it.
    virtual bool typeCharacter(char character) = 0;

    // ---- The program's window as this desktop shows it ----------------------
    // The window titled title, and the window inside it that shows the
    // picture (the same one unless a frame is drawn around it by the program
    // itself, as Wine does for a Windows program). False while there is none.
    virtual bool findWindow(const std::string& title, Window& titled, Window& client);
    // Gives the picture a new size, the way this desktop lets a person do it.
    virtual void resize(Window titled, Window client, int width, int height);

    // The frame that the desktop (or the program) draws around the client,
    // on the screen. False when it draws none, or not yet.
    virtual bool frame(Window titled, Window client, xdriver::Geometry& outer);

    // Takes the keyboard focus away from the window, as a person does with a
    // click on the background beside it. False, with the reason in error, when
    // it could not be done.
    virtual bool takeFocusAway(Window titled, Window client, std::string& error);

    // The ways a person closes, maximises, minimises and restores a window
    // here. Each returns false, with the reason in error, when this desktop
    // has no such way or it could not be done; true once the request is made
    // (the program's reaction is for the test to wait for).
    virtual bool clickCloseButton(Window titled, Window client, std::string& error);
    virtual bool pressCloseKeys(Window titled, Window client, std::string& error);  // Alt+F4
    // The desktop itself closes the window: wmctrl -c, swaymsg kill, KWin's
    // close action.
    virtual bool closeFromDesktop(Window titled, Window client, std::string& error);
    virtual bool maximise(Window titled, Window client, std::string& error);
    virtual bool minimise(Window titled, Window client, std::string& error);
    virtual bool restore(Window titled, Window client, std::string& error);

    // Whether a window manager runs here, which activates a window when a
    // taskbar asks through the EWMH and closes a window itself. Without one,
    // a window's frame, if any, is the program's own (Wine's, for a Windows
    // program).
    virtual bool managesWindows() const { return true; }

  protected:
    Display* connection = nullptr;
};

// Xvfb alone: no window manager, so a window is where and as large as its
// program asks, and the keyboard focus follows the pointer. Input by XTest.
// The server is there for tests that end it under the program.
std::unique_ptr<Desktop> makeBareX();
xdriver::XServer& serverOf(Desktop& bareX);

// Xvfb with openbox, which frames, activates, maximises and closes windows as
// on a person's X11 desktop. Input by XTest.
std::unique_ptr<Desktop> makeOpenbox();

// Xvfb with no window manager, for the Windows build under Wine: Wine draws a
// Windows frame around the program's window itself and handles its buttons
// and keys as Windows does. Input by XTest.
std::unique_ptr<Desktop> makeWindowsUnderWine();

// sway, headless, with Xwayland: the program is an X client of Xwayland, and
// the pointer and keys arrive through the compositor as a person's do (a
// virtual pointer with the seat's cursor commands, a virtual keyboard). With
// floating, a rule floats glsketch's window at the size it asks for;
// without, sway tiles it to the whole output.
std::unique_ptr<Desktop> makeSway(bool floating);

// mutter (GNOME) and KWin (KDE Plasma), headless, with Xwayland: each frames
// the window, and the pointer and keys arrive through the compositor as a
// person's do (mutter's RemoteDesktop D-Bus API, KWin's fake input protocol).
std::unique_ptr<Desktop> makeMutter();
std::unique_ptr<Desktop> makeKWin();

// Whether the program under test is a Windows build (GLSKETCH_E2E_PROGRAM
// names an .exe), which runs under Wine.
bool testingWindowsBuild();

// What the program under test does on its platform, where the builds
// differ: the Linux build on X, the Windows build under Wine. A test that
// needs one of these says why where it is skipped.
struct ProgramPlatform {
    // A resize through the X server reaches the program (a Windows
    // program's frame is Windows' own, and ignores it).
    bool resizedThroughX;
    // Only the program writes to its standard error (Wine's own helper
    // processes share it).
    bool aloneOnItsStandardError;
    // freeglut draws its menus in the font of the README's picture (freeglut
    // for Windows has another).
    bool menusInTheReadmeFont;
};
const ProgramPlatform& programPlatform();

// The desktop that the tests of a plain session use: bare Xvfb, or, for a
// Windows build, Windows under Wine.
std::unique_ptr<Desktop> makePlainDesktop();

}  // namespace e2e
