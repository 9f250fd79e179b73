// A Wayland compositor, headless, with Xwayland, as a desktop of the tests:
// the life cycle that sway, mutter and KWin share.
//
// Start reading at XwaylandCompositor::start. The compositor runs as the
// compositor's user (compositor_user.h), in a folder made for it (home/ and
// run/, its XDG_RUNTIME_DIR), with a clean environment and in a process
// session of its own, so that whatever it starts (Xwayland, a bus) is found
// and ended by PID. Once its Xwayland is up, that user lets the caller's
// programs in with xhost; everything else runs as the caller.
//
// Ending it leaves nothing behind, however the test went: the compositor is
// asked to end first, so that it ends its Xwayland and removes its X display's
// lock file and socket itself; then the rest of its session goes; then any
// lock file in /tmp whose process was one of its servers, and that display's
// socket, are removed. A compositor killed in the middle leaves them, and
// another user could not take those displays again (/tmp is sticky). When
// the compositor dies under a test, Xlib ends the test's process as its
// connection breaks, and no TearDown runs: the same ending is done then, on
// the way out (endAllAtExit).
//
// The pointer is tracked here, and input is confirmed on the X display
// (xwayland.h); each compositor adds only its own configuration, its own way
// of being reached, and its own way of sending input.
#pragma once

#include <X11/Xlib.h>

#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

#include "desktop.h"
#include "xdriver.h"

namespace e2e {

class XwaylandCompositor : public Desktop {
  public:
    std::string displayName() const final { return xDisplay; }
    bool start(const std::string& outputPrefix, std::string& error) final;
    // Each compositor's destructor calls it: it reaches the compositor's own
    // ending of its input.
    void stop() final;

    void movePointer(int x, int y) final;
    void pressButton(unsigned button) final { pushButton(button, true); }
    void releaseButton(unsigned button) final { pushButton(button, false); }
    bool typeCharacter(char character) final;

  protected:
    ~XwaylandCompositor() override = default;

    // ---- What each compositor adds -------------------------------------------------
    // Fills the compositor's folder (still the caller's) before it starts:
    // its configuration, copies of the programs its user runs.
    virtual bool prepare(std::string& error) = 0;
    // Starts the compositor, as its user, in its folder's home.
    virtual std::vector<std::string> commandLine() const = 0;
    // Variables for the compositor alone (its backends, its permissions).
    virtual std::vector<std::string> compositorEnvironment() const { return {}; }
    // Variables by which programs reach it once it runs (its IPC, its bus),
    // beside HOME, XDG_RUNTIME_DIR, WAYLAND_DISPLAY and XAUTHORITY.
    virtual std::vector<std::string> reachVariables() const { return {}; }
    // Sets xDisplay (and waylandDisplay, xAuthority where needed) once the
    // compositor says what its Xwayland took; false until then.
    virtual bool findXDisplay() = 0;
    // After its Xwayland lets the caller in: connects to the compositor, or
    // says why it cannot serve although it started.
    virtual bool ready(std::string& /*error*/) { return true; }
    // Starts and ends whatever sends a person's input through the compositor.
    virtual bool startInput(std::string& error) = 0;
    virtual void endInput() = 0;

    // The compositor's ways of moving the pointer to a screen point and of
    // pushing a button (X's numbers) down or up; they need not wait.
    virtual void sendMove(int x, int y) = 0;
    virtual void sendButton(unsigned button, bool down) = 0;
    // The same move once more, as a person moves the mouse again.
    virtual void moveAgain() { sendMove(pointerX, pointerY); }
    // Types the character, or says why it could not; false from canType when
    // no key types it.
    virtual bool canType(char character) const = 0;
    virtual bool sendCharacter(char character, std::string& error) = 0;

    // ---- What they share ----------------------------------------------------------
    // Runs a program on the X display, as the compositor's user or else as the
    // caller, with the variables that reach the compositor, and waits for it to
    // end with status 0; false, with what it said, otherwise.
    bool run(const std::vector<std::string>& program, bool asCompositor, const std::string& label,
             std::string& error);
    // The variables that reach the compositor: for its own programs, and for
    // the caller's programs that talk to it.
    std::vector<std::string> environment() const;
    std::string compositorLog() const { return xdriver::readFile(compositor.stderrPath); }
    bool compositorRunning() { return xdriver::isRunning(compositor); }

    std::string prefix;  // for the logs
    std::string folder;  // removed by stop(): home/, run/ and what prepare adds
    std::string runtime;
    std::string xDisplay;        // ":N"
    std::string waylandDisplay;  // the socket's name in runtime
    std::string xAuthority;      // the key to the X display, where it needs one
    int pointerX = 0;            // where the pointer was last moved
    int pointerY = 0;

  private:
    bool makeFolder(std::string& error);
    bool waitForXwayland(std::string& error);
    bool letCallerIn(std::string& error);
    void pushButton(unsigned button, bool down);
    // The processes of the compositor's session, as known so far.
    void noteServers();
    void endCompositor();
    void removeLeftDisplays() const;
    void removeFolder();
    // Ends every compositor started and not stopped, when the process exits.
    static void endAllAtExit();

    xdriver::Process compositor;  // the session's leader
    std::set<pid_t> servers;      // every process seen in its session
};

}  // namespace e2e
