#include "vcl/Layer.h"

#include <QGuiApplication>

namespace vcl {

Recording* MakeLayer() {
    return new Layer;
}

Layer::Layer() = default;

Layer::~Layer() = default;

WindowSystem& Layer::MakeSystem() {
    if (!qGuiApp) {
        // Asked before the Qt application (a control's setter in a test without one): no
        // display, and nothing probed is kept.
        static WindowSystem none(Platform::Offscreen);
        return none;
    }
    system_ = MakeWindowSystem(ProbePlatform());
    return *system_;
}

} // namespace vcl
