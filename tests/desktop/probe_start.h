#pragma once
// What the probes of the real windows share: the hold's state by name, and the start that takes
// the board to the away display through the first destination's button.

#include "board/Start.h"
#include "board/Unit1.h"
#include "vcl/Forms.h"
#include "vcl/testing/Testing.h"

#include <cstdio>

inline const char* HoldStateName(TInputGrabState state) {
    switch (state) {
    case igsNone:
        return "none";
    case igsTrying:
        return "trying";
    case igsHeld:
        return "held";
    case igsFailed:
        return "failed";
    }
    return "?";
}

// False, said on standard error with the probe's name, when a step does not come.
inline bool StartToAwayDisplay(const char* probe) {
    Application->Initialize();
    Application->SetTitle("モリバン");
    CreateWindows();
    Form1->Show();
    if (!vcltest::WaitUntil([] { return vcltest::IsShowing(Form1->BitBtn1); })) {
        std::fprintf(stderr, "%s: the main window did not show\n", probe);
        return false;
    }
    vcltest::Click(Form1->BitBtn1);
    if (!vcltest::WaitUntil([] { return Form1->Visible() && Form1->Panel1->Color() == clBlack; })) {
        std::fprintf(stderr, "%s: no away display\n", probe);
        return false;
    }
    return true;
}
