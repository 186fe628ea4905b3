#pragma once
// The part of the layer's state (vcl::Layer) that every setter reads, apart from the rest so
// that the controls' headers record a change inline: whether a handler runs, and which
// controls recorded changes for its end. Qt-free.

#include <vector>

class TControl;

namespace vcl {

struct Recording {
    // Handlers running now, nested (DispatchEvent): a change inside one is recorded and
    // reaches Qt where the outermost ends (TApplication::ApplyWindowChanges).
    int handlerDepth = 0;
    // The controls that recorded a change, each once, in the order of their first record;
    // those of the pass running now apart. A control destroyed meanwhile is nullptr.
    std::vector<TControl*> controls;
    std::vector<TControl*> applying;
    long serial = 0; // the order of the lists
    // The controls' pass runs: a form's window changes are still recorded, for the forms'.
    bool passing = false;
    // The away display's fast path shows (vcl/X11Overlay.cpp): the next change to a widget
    // ends it first (TControl::Live).
    bool overlayShown = false;
};

// The layer's one state object (vcl/Layer.h), made at its first use.
Recording* MakeLayer();

inline Recording& TheRecording() {
    static Recording* const layer = MakeLayer(); // never destroyed: see vcl/Layer.h
    return *layer;
}

} // namespace vcl
