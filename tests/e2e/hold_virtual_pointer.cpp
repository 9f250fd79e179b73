// Gives a wlroots compositor's seat a pointer, and keeps it there until ended.
//
// A headless sway has no input device, and its seat's cursor commands
// ("seat seat0 cursor set X Y", "... cursor press button1") do nothing while
// the seat has no pointer. This client makes one with the virtual pointer
// protocol and holds it open; the commands then move and click it as a person's
// mouse would. It prints "ready" once the seat says it has a pointer, and
// ends when the compositor goes away or when it is killed.
//
// Usage: hold_virtual_pointer   (with WAYLAND_DISPLAY and XDG_RUNTIME_DIR set)
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <wlr-virtual-pointer-unstable-v1-client-protocol.h>

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    std::uint32_t capabilities = 0;
};

void announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t /*version*/) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void withdraw(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

const wl_registry_listener REGISTRY_LISTENER = {announce, withdraw};

void seatCapabilities(void* data, wl_seat* /*seat*/, std::uint32_t capabilities) {
    static_cast<Globals*>(data)->capabilities = capabilities;
}

void seatName(void* /*data*/, wl_seat* /*seat*/, const char* /*name*/) {}

const wl_seat_listener SEAT_LISTENER = {seatCapabilities, seatName};

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::perror("hold_virtual_pointer: cannot connect to the Wayland compositor");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, &globals);
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.manager == nullptr) {
        (void)std::fprintf(stderr, "hold_virtual_pointer: the compositor offers no %s\n",
                           globals.seat == nullptr ? "seat" : "virtual pointer manager");
        return 1;
    }
    wl_seat_add_listener(globals.seat, &SEAT_LISTENER, &globals);
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    // The seat tells its capabilities when bound and again when they change.
    while ((globals.capabilities & WL_SEAT_CAPABILITY_POINTER) == 0) {
        if (wl_display_dispatch(display) < 0) {
            (void)std::fputs("hold_virtual_pointer: the compositor closed the connection\n",
                             stderr);
            return 1;
        }
    }
    // Whoever waits for the pointer reads this line.
    if (std::fputs("ready\n", stdout) < 0 || std::fflush(stdout) != 0) return 1;
    while (wl_display_dispatch(display) >= 0) {
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
    wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
