#pragma once
// The X11 window system: the hold on the input as a root grab, holding windows that bypass the
// window manager, the covers kept on top by a watch of the root's children, the away display's
// fast path (vcl/X11Overlay.cpp) and the X server's own screen saver and power saving. Included
// only by the layer's X11 files and the probe.

#include "vcl/WindowSystem.h"

#include <memory>

struct _XDisplay; // Xlib's Display
struct xcb_connection_t;

namespace vcl {

// The X server is Xwayland (asked of the server once, by the probe). False without X11.
bool X11ServerIsXwayland();

// The X11 window system, or nullptr when the layer is built without X11 or Qt has no X11
// connection.
std::unique_ptr<WindowSystem> MakeX11WindowSystem(Platform platform);

#if VCL_HAVE_X11

class X11WindowSystem : public WindowSystem {
public:
    X11WindowSystem(Platform platform, _XDisplay* display);
    ~X11WindowSystem() override;

    // Qt's own connection to the X server, through Xlib and through xcb.
    _XDisplay* XDisplay() const { return display_; }
    xcb_connection_t* Connection() const { return connection_; }

    bool CanBypass() const override;
    bool Released(NativeWindow window) override;
    void WhenReleased(NativeWindow window, std::function<void()> then) override;
    void SetBypass(NativeWindow window, bool on) override;
    void ForgetWindowState(NativeWindow window) override;
    bool ReadyToMapAgain(NativeWindow window, bool waited) override;
    void Place(NativeWindow window, const QRect& area) override;
    void Focus(NativeWindow window) override;
    void SetBlackBackground(NativeWindow window, bool on) override;
    bool GrabInput() override;
    void UngrabInput() override;
    void KeepOnTop(const std::vector<KeptWindow>& bottomToTop) override;
    bool TakeTopLayer() override;
    void ReleaseTopLayer() override;
    void PutInTopLayer(NativeWindow window, bool in, int x, int y) override;
    void OnKeptWindowLost(std::function<void(NativeWindow, bool)> handler) override;
    void MapRaised(NativeWindow window) override;
    bool MoveOnOverlay(TControl* control) override;
    void EndOverlay() override;
    void FlushOverlay() override;
    void InhibitBlanking() override;
    void ReleaseBlanking() override;
    void PrepareHold() override;

    // For the overlay (vcl/X11Overlay.cpp): it ended.
    class Overlay;
    void OverlayEnded(Overlay* overlay);

private:
    class TopKeeper;
    class ReleaseWatch;
    struct Extensions;
    struct CompositeCalls;
    _XDisplay* const display_;
    xcb_connection_t* const connection_;
    std::unique_ptr<TopKeeper> keeper_;
    std::unique_ptr<ReleaseWatch> releases_;
    std::unique_ptr<Extensions> extensions_; // opened at the first lock, not at start
    Overlay* overlay_ = nullptr;
    const CompositeCalls* composite_ = nullptr;    // once the top layer was taken
    std::function<void(NativeWindow, bool)> lost_; // told on the program's thread
    bool saverSuspended_ = false;
    bool dpmsDisabled_ = false;
};

#endif

} // namespace vcl
