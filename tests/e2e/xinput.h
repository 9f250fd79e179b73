// A person's input on an X display, sent with XTest: the server cannot tell
// it from a real pointer's and keyboard's. Used on Xvfb, with or without a
// window manager; the Wayland desktops send theirs through the compositor.
//
// Start reading at movePointer. The calls of the first part return once the
// server has their events; those of the second queue them, for bursts.
#pragma once

#include <X11/Xlib.h>
#include <vector>

namespace xdriver {

// ---- One step at a time ----------------------------------------------------
// Each call is flushed and synchronised with the server before it returns.

// Moves the pointer to a screen point.
void movePointer(Display* display, int x, int y);

// Arrives at a screen point in two small moves, so that a menu sees motion on
// the entry there and highlights it.
void hoverPointer(Display* display, int x, int y);

// Buttons are X's numbers: 1 left, 2 middle, 3 right.
void pressButton(Display* display, unsigned button);
void releaseButton(Display* display, unsigned button);
void clickButton(Display* display, unsigned button);  // press, then release

// The keys that type the character, to press in that order and release in
// reverse: Shift first where the layout needs it. Empty when no key types it.
std::vector<KeyCode> keysForCharacter(Display* display, char character);

// Presses and releases the key that types the character, holding Shift when
// the layout needs it (for 'I', say). Keyboard focus follows the pointer, so
// move the pointer into the window first. False if no key types it.
bool typeCharacter(Display* display, char character);

// Presses the keys in order and releases them in reverse, to the focused
// window: {XK_Alt_L, XK_F4} is Alt+F4. False if a key is not on the keyboard.
bool pressKeyCombination(Display* display, const std::vector<KeySym>& keys);

// ---- Input in bursts -------------------------------------------------------
// These queue XTest events without waiting for the server: Xlib sends them as
// its buffer fills, as fast as the server reads them. finishBurst sends the
// rest and returns once the server has taken every one.

void queueMotion(Display* display, int x, int y);                // screen coordinates
void queueButton(Display* display, unsigned button, bool down);  // X's button numbers
// Not XTest but a request to the server, queued among the input as a person's
// resizes come between their clicks.
void queueResize(Display* display, Window window, int width, int height);
// Like typeCharacter: the key that types the character, with Shift when needed.
// Returns how many key events it queued, 0 when no key types it.
int queueCharacter(Display* display, char character);
void finishBurst(Display* display);

}  // namespace xdriver
