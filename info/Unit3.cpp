/*
 * Joins a fixed table of lines into one text and shows it in a read-only memo larger than the
 * window around it. The text is built once, in the constructor, and the notice menu later shows
 * the same window maximised. Scrolling belongs to the window and not to the memo, so the memo's
 * box has to be tall enough for the whole text.
 */
#include "info/Unit3.h"

#include "resources/Icons.h"
#include "vcl/Layout.h"

#include <array>
#include <cstddef>

TForm3* Form3 = nullptr;

namespace {

// The introduction: what the program is for, what it does and how to use it. Its lines fit the
// memo's box (51 lines of 16 pixels), whose whole area the window's scroll bars reach.
constexpr std::array kIntroduction = {
    "",
    "　　　　　　「モリバン」",
    "",
    "  席を離れるとき、あなたはどうしていますか。",
    "　Ａ．となりの席の人に行き先を伝えておく",
    "　　　・となりに誰もいないことがある",
    "　　　・伝えても、忘れられてしまう",
    "　Ｂ．机の上にメモを残しておく",
    "　　　・いちいち書くのが面倒",
    "　　　・書類の山に埋もれてしまう",
    "　Ｃ．職場の行き先ボードに書く",
    "　　　・書きに行くのが面倒",
    "　　　・ボードに書く場所が足りない",
    "　Ｄ．スクリーンセーバーのメッセージ表示を使う",
    "　　　・起動するまでに時間がかかる",
    "　　　・そのたびにメッセージを打ち込まなければならない",
    "　　　・画面を人にのぞかれたり、さわられたりする",
    "",
    "  そんな悩みを軽くしてくれるのが、この「モリバン」です。",
    "  いつでもすぐ使えるよう、デスクトップに置いておきましょう。",
    "  道路標識のアイコンが目印です。",
    "",
    "  【機能】",
    "　１．行き先やメッセージを10件まで登録できます。",
    "　　　最初に入っている行き先は例ですので、簡単に書き換えられます。",
    "　２．行き先を選ぶと、すぐに画面全体が行き先表示に変わります。",
    "　３．行き先表示は、そのままスクリーンセーバーにもなります。",
    "　４．画面パスワードを設定すれば、安心して席を離れられます。",
    "　　　ただし、あまり過信はしないでください。",
    "　　　パスワードが設定されている間は、画面の上に青い文字で",
    "　　　そのことが表示されます。",
    "",
    "  【使い方】",
    "　・行き先のボタンを右クリックすると、編集のメニューが出ます。",
    "　　それを選んで、行き先の登録、修正、変更をします。",
    "　・１行目には行き先、２行目には連絡先などのメモを書きます。",
    "　　ボタンに表示されるのは１行目だけです。",
    "　・登録中のボタンには、赤い文字で「登録」と表示されます。",
    "　　入力が済んだら、そのボタンをクリックしてください。",
    "　・画面パスワードを設定するには、「？」ボタンをクリックし、",
    "　　「パスワード設定・編集」ボタンを右クリックします。",
    "　　パスワードの設定、解除、変更ができます。",
    "　・パスワードを忘れてしまったら、リセットするか電源を切るほか",
    "　　ありません。保存していない作業は失われますので、ご注意ください。",
    "　・登録した行き先と画面パスワードは、次の起動から有効になります。",
    "　　お急ぎのときは、いったん終了してから起動し直してください。",
    "　・このソフトは、800×600ピクセルの画面に合わせて作られています。",
    "",
    "  行き先を選べば、画面はすぐに行き先表示とスクリーンセーバーに",
    "  切り替わります。マウスをクリックすれば、元の画面に戻ります。",
    "  登録した行き先は、次からもそのまま残っています。",
};

// Puts a line break between lines but none after the last, so three lines get two breaks and the
// memo gains no empty line at its end.
String IntroductionText() {
    String text;
    for (std::size_t i = 0; i < kIntroduction.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += kIntroduction[i];
    }
    return text;
}

} // namespace

TForm3::TForm3(TComponent* AOwner) : TForm(AOwner) {
    SetName("Form3");
    SetVisible(false);
    SetBounds(279, 167, 435, 300);
    SetCaption("このソフトの紹介");
    SetBorderStyle(bsSizeable);
    SetBorderIcons(biSystemMenu);
    SetColor(clBtnFace);
    Font()->Set(kDefaultFontName, 12, 0, clWindowText);
    Icon()->LoadFromXpm(SignpostOnDarkGrey);
    // The window scrolls over the memo, which is 801 x 833 against a designed window of 435 x 300.
    SetAutoScroll(true);

    // 51 lines of 16 pixels take 816 of the 833 pixels in height. A line added to the table uses
    // up the 17 left over; beyond that the box must grow, because the memo has no scroll bars of
    // its own.
    PLACE(Memo1, this, 0, 0, 801, 833);
    Memo1->SetReadOnly(true);
    Memo1->SetColor(clWindow);
    Memo1->Font()->Set(kDefaultFontName, 16, 0, clBlack);
    Memo1->SetWordWrap(true);
    Memo1->SetScrollBars(ssNone);
    Memo1->SetTabOrder(0);
    Memo1->Lines()->SetText(IntroductionText());
    SetActiveControl(Memo1);
}
