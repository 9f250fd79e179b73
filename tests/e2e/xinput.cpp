// XTest input, one step at a time or queued in bursts; xinput.h says how.
#include "xinput.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace xdriver {

namespace {

// Presses the keys in order and releases them in reverse, as fingers do.
void queueKeys(Display* display, const std::vector<KeyCode>& keys) {
    // The last argument of the XTest calls is a delay in milliseconds, and CurrentTime is 0, so
    // the events follow one another without a pause. Nothing is flushed here; callers decide when
    // to synchronise.
    for (const KeyCode key : keys)
        XTestFakeKeyEvent(display, key, True, CurrentTime);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        XTestFakeKeyEvent(display, *key, False, CurrentTime);
}

}  // namespace

// ---- One step at a time ----------------------------------------------------

void movePointer(Display* display, int x, int y) {
    queueMotion(display, x, y);
    // False keeps events already received in Xlib's queue, for whoever reads them later.
    XSync(display, False);
}

void hoverPointer(Display* display, int x, int y) {
    // For (100, 50) the pointer goes to (98, 49) first, so the second move is a real motion even
    // if the pointer was already at (100, 50).
    movePointer(display, x - 2, y - 1);
    movePointer(display, x, y);
}

void pressButton(Display* display, unsigned button) {
    queueButton(display, button, true);
    XSync(display, False);
}

void releaseButton(Display* display, unsigned button) {
    queueButton(display, button, false);
    XSync(display, False);
}

void clickButton(Display* display, unsigned button) {
    pressButton(display, button);
    releaseButton(display, button);
}

std::vector<KeyCode> keysForCharacter(Display* display, char character) {
    // For printable ASCII, the keysym's value is the character's code.
    const KeySym keysym = static_cast<unsigned char>(character);
    const KeyCode key = XKeysymToKeycode(display, keysym);
    if (key == 0) return {};
    if (XkbKeycodeToKeysym(display, key, 0, 0) == keysym) return {key};
    // Level 0 is the key alone, level 1 the key with Shift: 'i' gives {key}, 'I' gives {Shift,
    // key}. Only the first layout group is looked at, so a character found elsewhere yields an
    // empty list.
    if (XkbKeycodeToKeysym(display, key, 0, 1) == keysym)
        return {XKeysymToKeycode(display, XK_Shift_L), key};
    return {};
}

bool typeCharacter(Display* display, char character) {
    const bool typed = queueCharacter(display, character) > 0;
    XSync(display, False);
    return typed;
}

bool pressKeyCombination(Display* display, const std::vector<KeySym>& keys) {
    std::vector<KeyCode> codes;
    for (const KeySym key : keys) {
        const KeyCode code = XKeysymToKeycode(display, key);
        // All keys are looked up before any is queued, so a failure leaves none held down.
        if (code == 0) return false;
        codes.push_back(code);
    }
    queueKeys(display, codes);
    XSync(display, False);
    return true;
}

// ---- Input in bursts -------------------------------------------------------

void queueMotion(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
}

void queueButton(Display* display, unsigned button, bool down) {
    XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
}

void queueResize(Display* display, Window window, int width, int height) {
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

int queueCharacter(Display* display, char character) {
    const std::vector<KeyCode> keys = keysForCharacter(display, character);
    queueKeys(display, keys);
    // Each key counts twice, down and up: 2 for 'i', 4 for 'I' with its Shift.
    return 2 * static_cast<int>(keys.size());
}

void finishBurst(Display* display) {
    // The server handles a connection's requests in order, so its answer to this one means it has
    // taken all those queued before.
    XSync(display, False);
}

}  // namespace xdriver
