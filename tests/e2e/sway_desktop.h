// sway, headless, as the Wayland desktop of the end-to-end tests.
//
// makeSway (desktop.h) gives one as a Desktop. Tests that check what the
// compositor itself made of a window (floating or tiled, and where) reach
// sway through the two calls below.
#pragma once

#include <string>

#include "desktop.h"
#include "xdriver.h"

namespace e2e {

class SwayDesktop : public Desktop {
  public:
    // A node of sway's tree: its type ("con" when tiled, "floating_con" when
    // floating) and its rectangle on the output.
    struct Node {
        std::string type;
        xdriver::Geometry rect;
    };

    // Runs a sway command, as swaymsg does. False, with sway's answer in
    // error, when sway refuses it or cannot be reached.
    virtual bool command(const std::string& text, std::string& error) = 0;
    // The node that shows the X window (an Xwayland view); false, with the
    // reason in error, when sway's tree has none.
    virtual bool findNode(Window window, Node& node, std::string& error) = 0;
};

}  // namespace e2e
