#pragma once
// The Wayland window system: the hold on a Wayland compositor, on a connection of the layer's
// own.
//
// What the compositor offers is read once, as the window system is made, from the globals it
// announces: its session lock (ext-session-lock-v1), or its overlay layer with an input
// inhibitor (zwlr_layer_shell_v1 and zwlr_input_inhibit_manager_v1, as sway 1.7 has), or
// neither. While the program holds, it puts one surface of its own on every output, on that
// connection: the compositor then gives input to that connection alone, and shows the session
// lock's surfaces alone. The surface on the main window's output shows the holding window in
// front, drawn from its widgets; the others are black. Clicks and keys that come to these
// surfaces go to that window's widgets. Where neither is offered, the layer fails closed
// (vcl/Shield.cpp).

#include "vcl/WindowSystem.h"

#include <memory>

namespace vcl {

#if VCL_HAVE_WAYLAND
// The Wayland window system, or nullptr when the layer is built without it.
std::unique_ptr<WindowSystem> MakeWaylandWindowSystem(Platform platform);
#else
inline std::unique_ptr<WindowSystem> MakeWaylandWindowSystem(Platform) {
    return nullptr;
}
#endif

} // namespace vcl
