// Moves KWin's pointer and presses its buttons and keys, as a person's mouse
// and keyboard do, through KWin's fake input protocol (org_kde_kwin_fake_input).
//
// It reads commands from standard input, one a line, and sends each to the
// compositor before it reads the next:
//   move X Y          the pointer to a point of the screen, in pixels
//   button CODE 1|0   press or release a button (evdev codes: 272 left, 273 right)
//   key CODE 1|0      press or release a key (evdev codes: 23 is "i")
// It prints "ready" once KWin lets it send input, and ends at the end of its
// input or when the compositor goes away.
//
// Usage: kwin_fake_input   (with WAYLAND_DISPLAY and XDG_RUNTIME_DIR set; KWin
// offers the protocol only to clients it allows)
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include <fake-input-client-protocol.h>

namespace {

// Pointer motion in absolute coordinates came with version 3, keys with 4.
constexpr std::uint32_t VERSION = 4;

void announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= VERSION) {
        *static_cast<org_kde_kwin_fake_input**>(data) = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, VERSION));
    }
}

void withdraw(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener REGISTRY_LISTENER = {announce, withdraw};

// Sends one command; false when it is not one.
bool send(org_kde_kwin_fake_input* input, const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "move") {
        int x = 0;
        int y = 0;
        if (!(words >> x >> y)) return false;
        org_kde_kwin_fake_input_pointer_motion_absolute(input, wl_fixed_from_int(x),
                                                        wl_fixed_from_int(y));
        return true;
    }
    std::uint32_t code = 0;
    int down = 0;
    if (!(words >> code >> down) || (down != 0 && down != 1)) return false;
    const std::uint32_t state =
        down == 1 ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED;
    if (command == "button") {
        org_kde_kwin_fake_input_button(input, code, state);
        return true;
    }
    if (command == "key") {
        org_kde_kwin_fake_input_keyboard_key(input, code, state);
        return true;
    }
    return false;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::perror("kwin_fake_input: cannot connect to the Wayland compositor");
        return 1;
    }
    org_kde_kwin_fake_input* input = nullptr;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, &input);
    wl_display_roundtrip(display);
    if (input == nullptr) {
        (void)std::fprintf(stderr,
                           "kwin_fake_input: the compositor offers no org_kde_kwin_fake_input "
                           "of version %u to this client\n",
                           VERSION);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(input, "glsketch end-to-end tests",
                                         "a person's pointer and keys");
    if (wl_display_roundtrip(display) < 0) {
        (void)std::fputs("kwin_fake_input: the compositor closed the connection\n", stderr);
        return 1;
    }
    // Whoever sends the commands reads this line.
    if (std::fputs("ready\n", stdout) < 0 || std::fflush(stdout) != 0) return 1;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!send(input, line)) {
            (void)std::fprintf(stderr, "kwin_fake_input: not a command: %s\n", line.c_str());
            return 1;
        }
        // The compositor has the event once it answers a round trip.
        if (wl_display_roundtrip(display) < 0) {
            (void)std::fputs("kwin_fake_input: the compositor closed the connection\n", stderr);
            return 1;
        }
    }
    org_kde_kwin_fake_input_destroy(input);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
