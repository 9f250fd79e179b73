// Who a compositor of the end-to-end tests runs as, and the folder it gets.
//
// A Wayland compositor refuses to run as root (sway) or should not. So when
// the tests run as root, the compositor runs as the unprivileged user nobody;
// when they run as anyone else, it runs as that user, as on a person's
// desktop. Either way it gets a folder made for it (its home and runtime
// folder) where it can reach it, and nothing of the caller's: the caller's
// clone may sit in a folder that no one else can enter.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// Whether the compositor runs as a user other than the caller (nobody, for
// root). Only then must the caller be let onto its Xwayland explicitly and
// its files be handed over.
bool compositorIsAnotherUser();

// The words in front of a command that run it as the compositor's user:
// setpriv for nobody, none when that user is the caller.
std::vector<std::string> asCompositorUser();

// The caller's login name, for letting it onto the compositor's Xwayland
// (xhost +SI:localuser:NAME).
std::string callerName();

// Makes an empty folder, mode 0700, in a place that the compositor's user can
// reach: the caller's temporary folder when that user is the caller, /tmp
// (which every user may enter) otherwise. Its name starts with prefix. False,
// with the reason in error, when it cannot.
bool makeCompositorFolder(const std::string& prefix, std::string& folder, std::string& error);

// Gives the folder and all in it to the compositor's user, once the caller
// has filled it; nothing to do when that user is the caller.
bool handOverFolder(const std::string& folder, std::string& error);

}  // namespace e2e
