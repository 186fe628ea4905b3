#pragma once
// Holding off the desktop's screen saver and display power saving, for the layer's screen lock.
// Each part that the session lacks (a session bus, a screen saver service, an X server's
// extension) is quietly left out.

namespace vcl::blanking {

void Inhibit();
void Release(); // everything Inhibit changed goes back as it was

} // namespace vcl::blanking
