// The screen password dialog driven as the user drives it: through the notice menu, the
// keyboard, the buttons and the close box.

#include "notice_fixture.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>

namespace {

// What a step can do; Run turns each value into one user action. Created does nothing, which lets
// a step check the look straight after Start(). Ok and Enter are separate because Enter goes to
// the entry field and has an effect only while OK shows.
enum class Event { Created, Set, Change, Type, Ok, Enter, Escape, Store, Cancel, CloseBox };

// What must hold after an event; unset fields are not checked.
struct Expect {
    std::optional<bool> shown;
    std::optional<String> prompt;
    std::optional<String> text;
    // Visible and enabled are separate for BitBtn1, because while the current password is being
    // asked for it is shown but greyed.
    std::optional<bool> ok, cancel, bitBtn1, bitBtn1Enabled;
    std::optional<TColor> bitBtn1Color;
    // The stored password: "" for none, otherwise a text that must pass the check.
    std::optional<String> stored;
    // The same text must fail the check (the old password after a change).
    std::optional<String> notStored;
    // The entry field has the keyboard focus.
    std::optional<bool> focus;
};

// One action and what must hold after it. The steps of a sequence run on the same windows, so each
// starts from the look the one before it left.
struct Step {
    Event event;
    String typed; // for Event::Type
    Expect expect;
};

// "LOCK" before the start: the stored form of a password as the program writes it, or clear
// text as a hand-edited file holds it. The stored form is made in the test (hashing takes a
// while, and the tables are built before main).
struct Lock {
    String password;
    bool clearText = false;
    // Clear text goes into the file as it is. Otherwise each call hashes again, so callers take
    // the value once and pass it on.
    String Value() const { return clearText ? password : PasswordStoredForm(password); }
};
const Lock kSecret{"secret"};

// No lock stays nullopt, which makes Start() leave the file alone instead of writing an empty
// "LOCK".
std::optional<String> LockValue(const std::optional<Lock>& lock) {
    if (!lock)
        return std::nullopt;
    return lock->Value();
}

// name becomes part of the test's name and so must be an identifier; what is the readable sentence
// shown in a failure's trace.
struct Sequence {
    const char* name;
    const char* what;
    std::optional<Lock> lock;
    std::vector<Step> steps;
};

const String kSetPrompt = "画面パスワードをどうぞ";
// Expected only right after creation with a password already stored, before a menu item has chosen
// a mode.
const String kLayoutPrompt = "画面ﾊﾟｽﾜｰﾄﾞを登録して下さい:";
const String kAlreadySet = "画面パスワードは既に設定されています";
const String kVerify = "現在のパスワードをどうぞ";
const String kWrong = "画面パスワードが不正です";
const String kNew = "新しい画面パスワードをどうぞ";

// Reads afresh on each call, so a step sees what the dialog has just written. CheckStep is a free
// function and cannot reach the fixture's protected StoredLock().
String StoredLockNow() {
    return OpenSettings()->ReadString(kPasswordSection, kPasswordKey, "");
}

// Checks a step's expectations against the components and against the screen.
void CheckStep(const Expect& e, const String& where, const std::optional<String>& initialLock) {
    SCOPED_TRACE(where);
    TPasswordDlg* d = PasswordDlg;
    if (e.shown) {
        EXPECT_EQ(d->Visible(), *e.shown);
        // The component's flag and the window on the screen are checked separately, as one could
        // change without the other.
        EXPECT_EQ(vcltest::IsShowing(d), *e.shown);
        if (*e.shown) {
            EXPECT_EQ(d->FormStyle(), fsStayOnTop);
            EXPECT_TRUE(vcltest::IsStayOnTop(d));
        }
    }
    if (e.prompt) {
        EXPECT_EQ(d->Label1->Caption(), *e.prompt);
    }
    if (e.text) {
        EXPECT_EQ(d->Password->Text(), *e.text);
        // One star is expected for each element of the String, which holds for the ASCII texts in
        // the tables.
        EXPECT_EQ(vcltest::DisplayedText(d->Password), String(e.text->size(), '*'));
    }
    // The button's own flag is checked even while the dialog is hidden. The screen is asked only
    // while the dialog is up, because a hidden dialog shows no button: created expects ok to be
    // true with shown false.
    const auto button = [&](TControl* b, std::optional<bool> visible) {
        if (!visible)
            return;
        EXPECT_EQ(b->Visible(), *visible) << b->Name();
        if (d->Visible()) {
            EXPECT_EQ(vcltest::IsShowing(b), *visible) << b->Name();
        }
    };
    button(d->OKBtn, e.ok);
    button(d->CancelBtn, e.cancel);
    button(d->BitBtn1, e.bitBtn1);
    if (e.bitBtn1Enabled) {
        EXPECT_EQ(d->BitBtn1->Enabled(), *e.bitBtn1Enabled);
    }
    if (e.bitBtn1Color) {
        EXPECT_EQ(d->BitBtn1->Font()->Color(), *e.bitBtn1Color);
    }
    const String lock = StoredLockNow();
    if (e.stored) {
        // A missing key and an empty value both read as "" and both mean that no password is
        // stored.
        if (e.stored->empty()) {
            EXPECT_EQ(lock, "");
        } else
            EXPECT_TRUE(PasswordCheck(*e.stored, lock)) << lock;
    }
    if (e.notStored) {
        EXPECT_FALSE(PasswordCheck(*e.notStored, lock)) << lock;
    }
    // Whatever the dialog writes is a verifier, never the typed text.
    if (!lock.empty() && lock != initialLock) {
        // rfind with position 0 matches only at the start of the text. A clear-text value from the
        // start is exempt until it is replaced; with no lock at the start, whatever is stored gets
        // checked.
        EXPECT_EQ(lock.rfind("$argon2id$", 0), 0u) << lock;
    }
    if (e.focus) {
        // The form remembers its active control while hidden, so this half is checked in any case.
        // The real keyboard focus is compared only while the dialog is visible.
        EXPECT_EQ(d->ActiveControl() == d->Password, *e.focus);
        if (d->Visible()) {
            EXPECT_EQ(vcltest::HasFocus(d->Password), *e.focus)
                << (vcltest::FocusedControl() ? vcltest::FocusedControl()->Name() : "none");
        }
    }
}

// The darkest pixel of the control's middle, where its caption is drawn: a greyed caption
// has none near black.
int DarkestLevel(TControl* control) {
    // The level is the sum of the three channels, from 0 for black to 765 for white. It starts at
    // white, so an empty area gives 765.
    int darkest = 255 * 3;
    // The middle half of the height and a margin of 4 pixels at each side keep the button's dark
    // border out. For a height of 24 these are rows 6 to 17.
    for (int y = control->Height() / 4; y < control->Height() * 3 / 4; ++y)
        for (int x = 4; x < control->Width() - 4; ++x) {
            const unsigned rgb = vcltest::PixelAt(control, x, y);
            darkest =
                std::min<int>(darkest, ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
        }
    return darkest;
}

} // namespace

// Drives the dialog by user actions alone. Run does one action and lets its handlers finish;
// RunAll chains several to reach a look without checking on the way.
class PasswordDialog : public NoticeWindows {
protected:
    void Run(Event event, const String& typed) {
        TPasswordDlg* d = PasswordDlg;
        switch (event) {
        case Event::Created:
            break;
        case Event::Set:
            // This also opens the notice menu if it is not up, so a table can begin with Set or
            // Change.
            ChooseFromNoticeMenu(OKBottomDlg->K1);
            break;
        case Event::Change:
            ChooseFromNoticeMenu(OKBottomDlg->K2);
            break;
        case Event::Type:
            vcltest::TypeText(d->Password, typed);
            break;
        case Event::Ok:
            vcltest::Click(d->OKBtn);
            break;
        case Event::Enter:
            // The key goes to the entry field, not to the button, so it tests the path from the
            // field to OK.
            vcltest::PressKey(d->Password, vcltest::KeyEnter);
            break;
        case Event::Escape:
            vcltest::PressKey(d->Password, vcltest::KeyEscape);
            break;
        case Event::Store:
            vcltest::Click(d->BitBtn1);
            break;
        case Event::Cancel:
            vcltest::Click(d->CancelBtn);
            break;
        case Event::CloseBox:
            vcltest::RequestClose(d);
            break;
        }
        // Handlers must have finished before the caller looks at the dialog, the file or the
        // collected errors.
        vcltest::ProcessEvents();
    }

    void RunAll(const std::vector<std::pair<Event, String>>& events) {
        for (const auto& [event, typed] : events)
            Run(event, typed);
    }
};

namespace {

// Pixels of the control's rendering that are plainly red (the button's red caption).
int RedPixels(TControl* control) {
    // Red must be above 0xB0 and the other two below 0x60. Pure red 0xFF0000 counts, while silver
    // 0xC0C0C0 fails on green and blue, and black fails on red.
    int count = 0;
    for (int y = 0; y < control->Height(); ++y)
        for (int x = 0; x < control->Width(); ++x) {
            const unsigned rgb = vcltest::PixelAt(control, x, y);
            if (((rgb >> 16) & 0xFF) > 0xB0 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60)
                ++count;
        }
    return count;
}

// Expected looks shared by the sequences.
const Expect created{.shown = false,
                     .prompt = kSetPrompt,
                     .text = "",
                     .ok = true,
                     .cancel = true,
                     .bitBtn1 = false,
                     .bitBtn1Enabled = true,
                     .bitBtn1Color = clBlack,
                     .stored = "",
                     .focus = true};
// Differs from created in the prompt. The stored password is not checked here, as the shared look
// does not know which text must pass.
const Expect createdStored{.shown = false,
                           .prompt = kLayoutPrompt,
                           .text = "",
                           .ok = true,
                           .cancel = true,
                           .bitBtn1 = false,
                           .bitBtn1Enabled = true,
                           .bitBtn1Color = clBlack,
                           .focus = true};
// BitBtn1 is left unchecked because its state depends on what came before: it stays hidden after
// creation, but remains shown and greyed if a verify was left unfinished.
const Expect alreadySet{
    .shown = true, .prompt = kAlreadySet, .text = "", .ok = false, .cancel = false};
// Cancel is left unchecked. 解除・変更 does not bring it back once 設定 has hidden it, so it can be
// either here.
const Expect verify{.shown = true,
                    .prompt = kVerify,
                    .text = "",
                    .ok = true,
                    .bitBtn1 = true,
                    .bitBtn1Enabled = false};
// A refused entry hides BitBtn1 and shows Cancel again, even if 設定 had hidden it. OK stays, so the
// next entry can be tried at once.
const Expect wrong{.shown = true,
                   .prompt = kWrong,
                   .text = "",
                   .ok = true,
                   .cancel = true,
                   .bitBtn1 = false,
                   .bitBtn1Color = clBlack,
                   .focus = true};
// OK is hidden here, so Enter does nothing and BitBtn1 is the way to store. Cancel is again left
// unchecked, because a correct entry does not change it.
const Expect newPassword{.shown = true,
                         .prompt = kNew,
                         .text = "",
                         .ok = false,
                         .bitBtn1 = true,
                         .bitBtn1Enabled = true,
                         .bitBtn1Color = clRed,
                         .focus = true};

// The sequences as data. Much of what they test is state carried from one event to the next, such
// as a hidden Cancel or a greyed BitBtn1, so adding or moving a step can change what the later
// ones must expect.
std::vector<Sequence> Sequences() {
    using E = Event;
    // In ChangeWrongCaseEmptyThenRight, "Secret" and then an empty entry both give the wrong look,
    // and "secret" leads to the new password look. Enter after "new" leaves "secret" stored,
    // because OK is hidden. The click on BitBtn1 then stores "new", and "secret" must fail from
    // there on. In OneChangeOnlyWhileOpen the close box takes that permission away: BitBtn1 is
    // hidden and black again, and the next change starts with the current password.
    return {
        {"FirstPasswordThenSetSeesIt",
         "first password, then 設定 sees it at once",
         std::nullopt,
         {{E::Created, "", created},
          {E::Set, "", {.shown = true, .prompt = kSetPrompt, .ok = true, .cancel = true}},
          {E::Type, "abc", {.text = "abc", .stored = ""}},
          {E::Ok,
           "",
           {.shown = false, .prompt = kSetPrompt, .text = "abc", .stored = "abc", .focus = true}},
          {E::Set,
           "",
           {.shown = true,
            .prompt = kAlreadySet,
            .text = "",
            .ok = false,
            .cancel = false,
            .bitBtn1 = false}}}},
        {"EmptyFirstPasswordStoresNone",
         "an empty first password stores none",
         std::nullopt,
         {{E::Set, "", {.shown = true}},
          {E::Ok, "", {.shown = false, .stored = ""}},
          {E::Set, "", {.shown = true, .prompt = kSetPrompt, .ok = true, .cancel = true}}}},
        {"CreatedWithAPasswordStored",
         "created with a password stored",
         kSecret,
         {{E::Created, "", createdStored},
          {E::Set,
           "",
           {.shown = true,
            .prompt = kAlreadySet,
            .text = "",
            .ok = false,
            .cancel = false,
            .bitBtn1 = false,
            .stored = "secret"}}}},
        {"ChangeWrongCaseEmptyThenRight",
         "change: wrong in letter case, empty, then right; Enter does nothing while OK hides",
         kSecret,
         {{E::Change, "", verify},
          {E::Type, "Secret", {.text = "Secret"}},
          {E::Enter, "", wrong},
          {E::Ok, "", wrong},
          {E::Type, "secret", {.text = "secret"}},
          {E::Ok, "", newPassword},
          {E::Type, "new", {.text = "new"}},
          {E::Enter, "", {.shown = true, .prompt = kNew, .text = "new", .stored = "secret"}},
          {E::Store,
           "",
           {.shown = false,
            .prompt = kNew,
            .text = "new",
            .ok = false,
            .bitBtn1 = false,
            .bitBtn1Color = clBlack,
            .stored = "new",
            .notStored = "secret"}}}},
        {"ClearThenSetChangesNothing",
         "clear, then 設定 changes nothing and 解除・変更 brings OK back",
         kSecret,
         {{E::Change, "", verify},
          {E::Type, "secret", {}},
          {E::Ok, "", newPassword},
          {E::Store, "", {.shown = false, .stored = ""}},
          {E::Set, "", {.shown = true, .prompt = kNew, .ok = false, .bitBtn1 = false}},
          {E::Change,
           "",
           {.shown = true,
            .prompt = kVerify,
            .ok = true,
            .bitBtn1 = true,
            .bitBtn1Enabled = false}}}},
        {"CancelAndEscapeOnlyWhileCancelShows",
         "ｷｬﾝｾﾙ and Escape empty the field only while ｷｬﾝｾﾙ shows",
         kSecret,
         {{E::Change, "", verify},
          {E::Type, "x", {.text = "x"}},
          {E::Cancel, "", {.shown = true, .prompt = kVerify, .text = "", .focus = true}},
          {E::Type, "y", {.text = "y"}},
          {E::Escape, "", {.text = "", .focus = true}},
          {E::Set, "", alreadySet},
          {E::Change, "", {.prompt = kVerify, .cancel = false}},
          {E::Type, "y", {.text = "y"}},
          {E::Escape, "", {.shown = true, .text = "y"}},
          {E::Ok, "", wrong},
          {E::Type, "z", {.text = "z"}},
          {E::Escape, "", {.text = ""}}}},
        {"CorrectEntryKeepsCancelHidden",
         "a correct entry does not bring ｷｬﾝｾﾙ back after 設定 hid it",
         kSecret,
         {{E::Set, "", alreadySet},
          {E::Change, "", {.cancel = false}},
          {E::Type, "secret", {}},
          {E::Ok, "", {.prompt = kNew, .cancel = false, .bitBtn1 = true}}}},
        {"CloseBoxKeepsTheLook",
         "the close box keeps the look; an unfinished verify leaves 解除・変更 greyed",
         kSecret,
         {{E::Change, "", verify},
          {E::Type, "x", {}},
          {E::CloseBox,
           "",
           {.shown = false,
            .prompt = kVerify,
            .text = "x",
            .ok = true,
            .bitBtn1 = true,
            .bitBtn1Enabled = false}},
          {E::Set,
           "",
           {.shown = true,
            .prompt = kAlreadySet,
            .text = "",
            .ok = false,
            .cancel = false,
            .bitBtn1 = true,
            .bitBtn1Enabled = false}}}},
        {"OneChangeOnlyWhileOpen",
         "a correct entry authorises one change only while the dialog stays open",
         kSecret,
         {{E::Change, "", verify},
          {E::Type, "secret", {}},
          {E::Ok, "", newPassword},
          {E::CloseBox,
           "",
           {.shown = false,
            .prompt = kNew,
            .bitBtn1 = false,
            .bitBtn1Color = clBlack,
            .stored = "secret"}},
          {E::Set, "", {.shown = true, .prompt = kAlreadySet, .bitBtn1 = false}},
          {E::CloseBox, "", {.shown = false}},
          {E::Change, "", verify},
          {E::Type, "other", {}},
          {E::Ok, "", {.prompt = kWrong, .stored = "secret", .notStored = "other"}}}},
        {"ChangeWithNothingStored",
         "解除・変更 with nothing stored: OK stores the first password",
         std::nullopt,
         {{E::Change,
           "",
           {.shown = true,
            .prompt = kVerify,
            .ok = true,
            .cancel = true,
            .bitBtn1 = true,
            .bitBtn1Enabled = false}},
          {E::Type, "abc", {}},
          {E::Ok, "", {.shown = false, .prompt = kSetPrompt, .text = "abc", .stored = "abc"}}}},
        {"ClearTextIsReplacedByAVerifier",
         "a clear-text password from a hand-edited file is replaced by a verifier",
         Lock{"plain", true},
         {{E::Change, "", verify},
          {E::Type, "plain", {}},
          {E::Ok, "", newPassword},
          {E::Type, "next", {}},
          {E::Store, "", {.shown = false, .stored = "next", .notStored = "plain"}}}},
    };
}

// Lets GoogleTest print the row's name on a failure instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Sequence& sequence) {
    return os << sequence.name;
}

class PasswordDialogSequence : public PasswordDialog,
                               public ::testing::WithParamInterface<Sequence> {};

// Plays one sequence on freshly created windows and checks the dialog after each event, so a
// failure names the first step that went wrong.
TEST_P(PasswordDialogSequence, TransitionsOverEvents) {
    const Sequence& sequence = GetParam();
    SCOPED_TRACE(sequence.what);
    // Taken once and used both for the start and for the comparisons, so that an untouched "LOCK"
    // is equal to it.
    const std::optional<String> lock = LockValue(sequence.lock);
    Start(lock);
    for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
        const Step& step = sequence.steps[i];
        Run(step.event, step.typed);
        // Steps are counted from 1 in the trace, in the order of the table.
        CheckStep(step.expect, "step " + std::to_string(i + 1), lock);
    }
    // Handler exceptions are collected by the fixture and do not stop the test, so they have to be
    // looked for.
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Sequences, PasswordDialogSequence, ::testing::ValuesIn(Sequences()),
                         [](const auto& info) { return info.param.name; });

// The five looks as the user sees them on the screen.
struct Look {
    const char* name;
    std::optional<Lock> lock;
    // The path from the start to this look, run without checks in between.
    std::vector<std::pair<Event, String>> events;
    String prompt;
    // The last two have a meaning only when bitBtn1 is true; for a hidden button they are false
    // and not looked at.
    bool ok, cancel, bitBtn1, bitBtn1Usable, bitBtn1Red;
};

std::ostream& operator<<(std::ostream& os, const Look& look) {
    return os << look.name;
}

// Each row starts afresh, so Cancel can be given here for Verify and NewPassword: no 設定 has hidden
// it before.
std::vector<Look> Looks() {
    using E = Event;
    return {
        {"Set", std::nullopt, {{E::Set, ""}}, kSetPrompt, true, true, false, false, false},
        {"AlreadySet", kSecret, {{E::Set, ""}}, kAlreadySet, false, false, false, false, false},
        {"Verify", kSecret, {{E::Change, ""}}, kVerify, true, true, true, false, false},
        {"WrongEntry",
         kSecret,
         {{E::Change, ""}, {E::Type, "wrong"}, {E::Ok, ""}},
         kWrong,
         true,
         true,
         false,
         false,
         false},
        {"NewPassword",
         kSecret,
         {{E::Change, ""}, {E::Type, "secret"}, {E::Ok, ""}},
         kNew,
         false,
         true,
         true,
         true,
         true},
    };
}

class PasswordDialogLook : public PasswordDialog, public ::testing::WithParamInterface<Look> {};

// Looks at what is drawn as well as at the components: the caption's red and its greying are read
// from pixels.
TEST_P(PasswordDialogLook, OnTheScreen) {
    const Look& look = GetParam();
    Start(LockValue(look.lock));
    RunAll(look.events);
    TPasswordDlg* d = PasswordDlg;
    EXPECT_TRUE(vcltest::IsShowing(d));
    EXPECT_TRUE(vcltest::IsStayOnTop(d));
    EXPECT_EQ(d->Label1->Caption(), look.prompt);
    EXPECT_TRUE(vcltest::IsShowing(d->Label1));
    EXPECT_TRUE(vcltest::IsShowing(d->Password));
    EXPECT_TRUE(vcltest::IsShowing(d->Memo1));
    EXPECT_EQ(vcltest::IsShowing(d->OKBtn), look.ok);
    EXPECT_EQ(vcltest::IsShowing(d->CancelBtn), look.cancel);
    EXPECT_EQ(vcltest::IsShowing(d->BitBtn1), look.bitBtn1);
    if (look.bitBtn1) {
        EXPECT_EQ(d->BitBtn1->Enabled(), look.bitBtn1Usable);
        // A single red pixel is enough, so the test does not depend on the font or on how the
        // caption's edges are smoothed.
        EXPECT_EQ(RedPixels(d->BitBtn1) > 0, look.bitBtn1Red);
        if (!look.bitBtn1Usable) {
            // The limit is 240 of 765, an average of 80 for each channel. One pixel of a black
            // caption, with a sum near 0, would fail it.
            EXPECT_GT(DarkestLevel(d->BitBtn1), 3 * 0x50) << "greyed, not black";
        }
    }
    EXPECT_TRUE(vcltest::HasFocus(d->Password));
    // Typed text shows only as stars.
    vcltest::TypeText(d->Password, "pw");
    // Two stars are right because all five looks are reached with an empty field.
    EXPECT_EQ(vcltest::DisplayedText(d->Password), "**");
}

INSTANTIATE_TEST_SUITE_P(FiveLooks, PasswordDialogLook, ::testing::ValuesIn(Looks()),
                         [](const auto& info) { return info.param.name; });

// Enter and Escape act only while their button shows.
struct KeyCase {
    const char* name;
    const char* what;
    std::optional<Lock> lock;
    // Brings the dialog to the look in which the key is pressed; "typed" is then entered on top of
    // it.
    std::vector<std::pair<Event, String>> reach;
    vcltest::Key key;
    bool shownAfter;
    String textAfter;
    String storedAfter; // a text that passes against "LOCK", or "" for none
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) {
    return os << c.name;
}

// Acting and doing nothing differ in what they leave. A working Enter closes the dialog and stores
// "typed"; a working Escape keeps it open with an empty field. When the button is hidden, the
// dialog stays up with "typed" still in the field and "secret" still stored.
std::vector<KeyCase> KeyCases() {
    using E = Event;
    return {
        {"EnterClicksAShownOk",
         "Enter clicks a shown OK",
         std::nullopt,
         {{E::Set, ""}},
         vcltest::KeyEnter,
         false,
         "typed",
         "typed"},
        {"EscapeClicksAShownCancel",
         "Escape clicks a shown ｷｬﾝｾﾙ",
         std::nullopt,
         {{E::Set, ""}},
         vcltest::KeyEscape,
         true,
         "",
         ""},
        {"EnterWhileOkIsHiddenForANewPassword",
         "Enter does nothing while OK is hidden (new password)",
         kSecret,
         {{E::Change, ""}, {E::Type, "secret"}, {E::Ok, ""}},
         vcltest::KeyEnter,
         true,
         "typed",
         "secret"},
        {"EnterWhileOkIsHiddenAlreadySet",
         "Enter does nothing while OK is hidden (already set)",
         kSecret,
         {{E::Set, ""}},
         vcltest::KeyEnter,
         true,
         "typed",
         "secret"},
        {"EscapeWhileCancelIsHidden",
         "Escape does nothing while ｷｬﾝｾﾙ is hidden",
         kSecret,
         {{E::Set, ""}},
         vcltest::KeyEscape,
         true,
         "typed",
         "secret"},
    };
}

class PasswordDialogKey : public PasswordDialog, public ::testing::WithParamInterface<KeyCase> {};

// The text is entered before the key in all cases, so that a key which acts when it should not
// would change the field, the dialog or the file.
TEST_P(PasswordDialogKey, OnlyWhileItsButtonShows) {
    const KeyCase& c = GetParam();
    SCOPED_TRACE(c.what);
    Start(LockValue(c.lock));
    RunAll(c.reach);
    vcltest::TypeText(PasswordDlg->Password, "typed");
    vcltest::PressKey(PasswordDlg->Password, c.key);
    vcltest::ProcessEvents();
    EXPECT_EQ(PasswordDlg->Visible(), c.shownAfter);
    EXPECT_EQ(PasswordDlg->Password->Text(), c.textAfter);
    const String lock = StoredLock();
    // No password is checked as an empty "LOCK", not with PasswordCheck.
    if (c.storedAfter.empty()) {
        EXPECT_EQ(lock, "");
    } else
        EXPECT_TRUE(PasswordCheck(c.storedAfter, lock));
}

INSTANTIATE_TEST_SUITE_P(EnterAndEscape, PasswordDialogKey, ::testing::ValuesIn(KeyCases()),
                         [](const auto& info) { return info.param.name; });

} // namespace

// A failed write must not look like a success: the dialog keeps its prompt, text and OK button, so
// the user can simply try again.
TEST_F(PasswordDialog, FailedFirstPasswordLeavesTheDialogOpenAndStoresNothing) {
    Start();
    ChooseFromNoticeMenu(OKBottomDlg->K1);
    vcltest::TypeText(PasswordDlg->Password, "abc");
    // Writing is broken only now, with the dialog open and filled in, so that the click on OK is
    // what meets the failure.
    MakeWritesFail();
    vcltest::Click(PasswordDlg->OKBtn);
    vcltest::ProcessEvents();
    // Restored before the checks, because StoredLock() must read from the real settings folder.
    MakeWritesWork();
    // Exactly one message is expected; a second one from the same click would fail here too.
    ASSERT_EQ(errors, std::vector<String>{"MORIVAN.ini に書き込めません"});
    EXPECT_TRUE(PasswordDlg->Visible());
    EXPECT_EQ(PasswordDlg->Label1->Caption(), kSetPrompt);
    EXPECT_EQ(PasswordDlg->Password->Text(), "abc");
    EXPECT_TRUE(PasswordDlg->OKBtn->Visible());
    // Start() was given no lock and wrote nothing, so a file found here would come from the failed
    // attempt.
    EXPECT_FALSE(std::filesystem::exists(home_->SettingsPath()));
    EXPECT_EQ(StoredLock(), "");
    // Once the file can be written, the same OK stores it.
    vcltest::Click(PasswordDlg->OKBtn);
    vcltest::ProcessEvents();
    EXPECT_FALSE(PasswordDlg->Visible());
    EXPECT_TRUE(PasswordCheck("abc", StoredLock()));
}

// The old password has been accepted before the write fails. The dialog must stay in the new
// password look, without asking for "secret" again.
TEST_F(PasswordDialog, FailedChangeKeepsTheNewPasswordLookAndTheOldPassword) {
    Start(PasswordStoredForm("secret"));
    ChooseFromNoticeMenu(OKBottomDlg->K2);
    vcltest::TypeText(PasswordDlg->Password, "secret");
    vcltest::Click(PasswordDlg->OKBtn);
    vcltest::TypeText(PasswordDlg->Password, "new");
    // The raw bytes are kept, not just the value of "LOCK", so damage elsewhere in the file would
    // show as well.
    const String before = SettingsFileBytes();
    MakeWritesFail();
    vcltest::Click(PasswordDlg->BitBtn1);
    vcltest::ProcessEvents();
    MakeWritesWork();
    ASSERT_EQ(errors, std::vector<String>{"MORIVAN.ini に書き込めません"});
    EXPECT_TRUE(PasswordDlg->Visible());
    EXPECT_EQ(PasswordDlg->Label1->Caption(), kNew);
    EXPECT_TRUE(PasswordDlg->BitBtn1->Visible());
    EXPECT_TRUE(PasswordDlg->BitBtn1->Enabled());
    EXPECT_EQ(PasswordDlg->BitBtn1->Font()->Color(), clRed);
    EXPECT_EQ(SettingsFileBytes(), before);
    EXPECT_TRUE(PasswordCheck("secret", StoredLock()));
}

// The entry field has no length limit; what is stored is a short verifier, so a long
// password reads back whole and passes at the next check.
TEST_F(PasswordDialog, LongPasswordReadsBackWhole) {
    Start();
    String longPassword;
    // 700 rounds of two characters give 1400 characters, or 2800 bytes in UTF-8.
    for (int i = 0; i < 700; ++i)
        longPassword += "あa";
    ChooseFromNoticeMenu(OKBottomDlg->K1);
    // Set directly instead of typed; the click on OK still stores it through the dialog's own
    // handler.
    PasswordDlg->Password->SetText(longPassword);
    vcltest::Click(PasswordDlg->OKBtn);
    vcltest::ProcessEvents();
    const String lock = StoredLock();
    // The password alone is longer than this limit, so the stored text cannot contain it.
    EXPECT_LT(lock.size(), 1023u);
    EXPECT_TRUE(PasswordCheck(longPassword, lock));
    // Without its last character the password must fail, which it would not if the end were
    // ignored. That character is an ASCII "a", so the cut does not split a multibyte one.
    EXPECT_FALSE(PasswordCheck(longPassword.substr(0, longPassword.size() - 1), lock));

    // The second half goes through the dialog's own check. The prompt for a new password appears
    // only if the whole text was accepted.
    ChooseFromNoticeMenu(OKBottomDlg->K2);
    PasswordDlg->Password->SetText(longPassword);
    vcltest::Click(PasswordDlg->OKBtn);
    vcltest::ProcessEvents();
    EXPECT_EQ(PasswordDlg->Label1->Caption(), kNew);
}
