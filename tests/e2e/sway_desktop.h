// sway, headless, as the Wayland desktop of the end-to-end tests.
//
// makeSway (desktop.h) gives one as a Desktop. Tests that check what the
// compositor itself made of a window (floating or tiled, and where) reach
// sway through command and findNode. What sway shares with the other
// compositors is in xwayland_compositor.h; here is only what is its own: its
// configuration, its IPC socket, a virtual pointer moved with the seat's
// cursor commands, and wtype's virtual keyboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xdriver.h"
#include "xwayland_compositor.h"

namespace e2e {

class SwayDesktop final : public XwaylandCompositor {
  public:
    explicit SwayDesktop(bool floating) : floating(floating) {}
    ~SwayDesktop() override { stop(); }

    // A node of sway's tree: its type ("con" when tiled, "floating_con" when
    // floating) and its rectangle on the output.
    struct Node {
        std::string type;
        xdriver::Geometry rect;
    };

    // Runs a sway command, as swaymsg does. False, with sway's answer in
    // error, when sway refuses it or cannot be reached.
    bool command(const std::string& text, std::string& error);
    // The node that shows the X window (an Xwayland view); false, with the
    // reason in error, when sway's tree has none.
    bool findNode(Window window, Node& node, std::string& error);

    std::string name() const override { return "sway"; }

    // Xwayland maps a window before sway shows it: until sway has taken the
    // window in, a click there would land on the desktop behind.
    bool findWindow(const std::string& title, Window& titled, Window& client) override;
    void resize(Window titled, Window client, int width, int height) override;
    bool closeFromDesktop(Window titled, Window client, std::string& error) override;

  private:
    bool prepare(std::string& error) override;
    std::vector<std::string> commandLine() const override;
    std::vector<std::string> compositorEnvironment() const override;
    std::vector<std::string> reachVariables() const override;
    bool findXDisplay() override;
    bool ready(std::string& error) override;
    bool startInput(std::string& error) override;
    void endInput() override;
    void sendMove(int x, int y) override;
    void sendButton(unsigned button, bool down) override;
    bool canType(char character) const override;
    bool sendCharacter(char character, std::string& error) override;

    void expectCommand(const std::string& text);
    bool ask(std::uint32_t type, const std::string& payload, std::string& answer,
             std::string& error) const;

    const bool floating;
    std::string swaySocket;
    xdriver::Process pointerHolder;
    int ipc = -1;
};

}  // namespace e2e
