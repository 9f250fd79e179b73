// The X11 desktops: a bare Xvfb, Xvfb with openbox, and Xvfb with the frame
// that Wine draws around a Windows program. All three take input by XTest.
#include "desktop.h"

#include <X11/keysym.h>

#include <vector>

namespace e2e {

void Desktop::disconnect() {
    if (connection != nullptr) XCloseDisplay(connection);
    connection = nullptr;
}

void Desktop::hoverPointer(int x, int y) {
    movePointer(x - 2, y - 1);
    movePointer(x, y);
}

void Desktop::clickButton(unsigned button) {
    pressButton(button);
    releaseButton(button);
}

bool Desktop::findWindow(const std::string& title, Window& titled, Window& client) {
    titled = xdriver::findClientWindowByTitle(connection, title);
    client = titled != 0 ? xdriver::clientWindow(connection, titled) : 0;
    return client != 0;
}

void Desktop::resize(Window titled, Window client, int width, int height) {
    xdriver::resizeClient(connection, titled, client, width, height);
}

bool Desktop::takeFocusAway(Window /*titled*/, Window client, std::string& /*error*/) {
    const xdriver::Geometry where = xdriver::windowGeometry(connection, client);
    movePointer(where.x + where.width + 100, where.y + where.height / 2);
    clickButton(1);
    return true;
}

namespace {

bool unsupported(const Desktop& desktop, const char* what, std::string& error) {
    error = desktop.name() + " has no way to " + what;
    return false;
}

}  // namespace

bool Desktop::frame(Window /*titled*/, Window /*client*/, xdriver::Geometry& /*outer*/) {
    return false;
}

bool Desktop::clickCloseButton(Window /*titled*/, Window /*client*/, std::string& error) {
    return unsupported(*this, "click a close button", error);
}
bool Desktop::pressCloseKeys(Window /*titled*/, Window /*client*/, std::string& error) {
    return unsupported(*this, "close a window with keys", error);
}
bool Desktop::closeFromDesktop(Window /*titled*/, Window /*client*/, std::string& error) {
    return unsupported(*this, "close a window itself", error);
}
bool Desktop::maximise(Window /*titled*/, Window /*client*/, std::string& error) {
    return unsupported(*this, "maximise a window", error);
}
bool Desktop::minimise(Window /*titled*/, Window /*client*/, std::string& error) {
    return unsupported(*this, "minimise a window", error);
}
bool Desktop::restore(Window /*titled*/, Window /*client*/, std::string& error) {
    return unsupported(*this, "restore a window", error);
}

namespace {

// ---- Xvfb alone ------------------------------------------------------------------

class BareX : public Desktop {
  public:
    std::string name() const override { return "Xvfb"; }

    bool start(const std::string& outputPrefix, std::string& error) override {
        if (!xdriver::startXServer(server, outputPrefix + ".xvfb.log", error)) return false;
        connection = xdriver::connectToServer(server, error);
        return connection != nullptr;
    }

    void stop() override {
        disconnect();
        xdriver::stopXServer(server);
    }

    std::string displayName() const override { return server.name; }
    bool managesWindows() const override { return false; }

    void movePointer(int x, int y) override { xdriver::movePointer(connection, x, y); }
    void pressButton(unsigned button) override { xdriver::pressButton(connection, button); }
    void releaseButton(unsigned button) override { xdriver::releaseButton(connection, button); }
    bool typeCharacter(char character) override {
        return xdriver::typeCharacter(connection, character);
    }

  protected:
    // Alt+F4, with XTest, to the window that has the keyboard focus.
    bool pressAltF4(std::string& error) {
        if (xdriver::pressKeyCombination(connection, {XK_Alt_L, XK_F4})) return true;
        error = "the keyboard has no Alt or F4";
        return false;
    }

  public:
    xdriver::XServer server;
};

// ---- Xvfb with openbox -------------------------------------------------------------

class Openbox : public BareX {
  public:
    std::string name() const override { return "openbox"; }
    bool managesWindows() const override { return true; }

    bool start(const std::string& outputPrefix, std::string& error) override {
        logPrefix = outputPrefix;
        return BareX::start(outputPrefix, error) &&
               xdriver::startWindowManager(manager, connection, server, outputPrefix + ".openbox",
                                           error);
    }

    void stop() override {
        xdriver::stopWindowManager(manager);
        BareX::stop();
    }

    bool frame(Window /*titled*/, Window client, xdriver::Geometry& outer) override {
        return xdriver::frameAround(connection, client, outer);
    }

    bool clickCloseButton(Window /*titled*/, Window client, std::string& error) override {
        int x = 0;
        int y = 0;
        if (!xdriver::lastTitleButton(connection, client, x, y)) {
            error = "openbox has not framed the window";
            return false;
        }
        movePointer(x, y);
        clickButton(1);
        return true;
    }

    bool pressCloseKeys(Window /*titled*/, Window client, std::string& error) override {
        if (xdriver::activeWindow(connection) != client) {
            error = "Alt+F4 would go to another window than glsketch's";
            return false;
        }
        return pressAltF4(error);
    }

    // As a pager or taskbar does: wmctrl asks openbox to close the window.
    bool closeFromDesktop(Window /*titled*/, Window client, std::string& error) override {
        xdriver::Process wmctrl;
        if (!xdriver::startCommand(wmctrl, {"wmctrl", "-i", "-c", std::to_string(client)},
                                   server.name, logPrefix + ".wmctrl", error))
            return false;
        if (!xdriver::waitForExit(wmctrl)) {
            xdriver::killProcess(wmctrl);
            error = "wmctrl did not finish";
            return false;
        }
        if (wmctrl.status == 0) return true;
        error = "wmctrl " + xdriver::describeStatus(wmctrl.status) +
                "; it said: " + xdriver::readFile(wmctrl.stderrPath);
        return false;
    }

    bool maximise(Window /*titled*/, Window client, std::string& /*error*/) override {
        xdriver::maximizeWindow(connection, client);
        return true;
    }

    // As the frame's iconify button does: the client asks to be iconic.
    bool minimise(Window /*titled*/, Window client, std::string& error) override {
        if (XIconifyWindow(connection, client, DefaultScreen(connection)) != 0) {
            XSync(connection, False);
            return true;
        }
        error = "the request to minimise could not be sent";
        return false;
    }

    // As a taskbar does, which openbox alone lacks.
    bool restore(Window /*titled*/, Window client, std::string& /*error*/) override {
        xdriver::activateWindow(connection, client);
        return true;
    }

    std::string logPrefix;
    xdriver::WindowManager manager;
};

// ---- Windows under Wine -------------------------------------------------------------

// With no window manager, Wine draws a Windows program's frame itself: the top
// level window carries the title, and the program draws in a child. The title
// bar lies above the client, as tall as the gap between the frame's top and
// the client less the side border; its three buttons (minimise, maximise,
// close) are squares a little narrower than the bar is tall, at its right end.
class WindowsUnderWine : public BareX {
  public:
    std::string name() const override { return "Wine"; }

    bool frame(Window titled, Window client, xdriver::Geometry& outer) override {
        if (titled == client || !xdriver::isViewable(connection, client)) return false;
        outer = xdriver::windowGeometry(connection, titled);
        return true;
    }

    bool clickCloseButton(Window titled, Window client, std::string& error) override {
        return clickTitleButton(titled, client, 0, error);
    }

    bool pressCloseKeys(Window /*titled*/, Window /*client*/, std::string& error) override {
        // Without a window manager, the focus follows the pointer: keys go
        // where it is, which the test puts inside the window.
        return pressAltF4(error);
    }

    bool maximise(Window titled, Window client, std::string& error) override {
        return clickTitleButton(titled, client, 1, error);
    }

    bool minimise(Window titled, Window client, std::string& error) override {
        return clickTitleButton(titled, client, 2, error);
    }

    // A minimised Windows window is a small bar, titled like the window, at the
    // screen's lower left; a double click on it restores the window.
    bool restore(Window titled, Window /*client*/, std::string& error) override {
        const xdriver::Geometry bar = xdriver::windowGeometry(connection, titled);
        if (bar.width == 0 || !xdriver::isViewable(connection, titled)) {
            error = "the minimised window's bar is not on the screen";
            return false;
        }
        movePointer(bar.x + bar.width / 2, bar.y + bar.height / 2);
        clickButton(1);
        clickButton(1);
        return true;
    }

  private:
    // fromRight: 0 the close button, 1 maximise, 2 minimise.
    bool clickTitleButton(Window titled, Window client, int fromRight, std::string& error) {
        const xdriver::Geometry outer = xdriver::windowGeometry(connection, titled);
        const xdriver::Geometry inside = xdriver::windowGeometry(connection, client);
        const int border = inside.x - outer.x;
        const int bar = inside.y - outer.y - border;
        if (titled == client || border < 0 || bar <= 0) {
            error = "the window has no title bar of Wine's drawing above it";
            return false;
        }
        const int button = bar - 2;  // width of a button
        const int right = outer.x + outer.width - border;
        movePointer(right - button / 2 - 2 - fromRight * button, outer.y + border + bar / 2);
        clickButton(1);
        return true;
    }
};

}  // namespace

std::unique_ptr<Desktop> makeBareX() {
    return std::make_unique<BareX>();
}

xdriver::XServer& serverOf(Desktop& bareX) {
    return dynamic_cast<BareX&>(bareX).server;
}

std::unique_ptr<Desktop> makeOpenbox() {
    return std::make_unique<Openbox>();
}

std::unique_ptr<Desktop> makeWindowsUnderWine() {
    return std::make_unique<WindowsUnderWine>();
}

bool testingWindowsBuild() {
    const std::string program = xdriver::programPath();
    return program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

const ProgramPlatform& programPlatform() {
    static const ProgramPlatform LINUX_ON_X{
        /*resizedThroughX=*/true, /*aloneOnItsStandardError=*/true, /*menusInTheReadmeFont=*/true};
    static const ProgramPlatform WINDOWS_UNDER_WINE{/*resizedThroughX=*/false,
                                                    /*aloneOnItsStandardError=*/false,
                                                    /*menusInTheReadmeFont=*/false};
    return testingWindowsBuild() ? WINDOWS_UNDER_WINE : LINUX_ON_X;
}

std::unique_ptr<Desktop> makePlainDesktop() {
    return testingWindowsBuild() ? makeWindowsUnderWine() : makeBareX();
}

}  // namespace e2e
