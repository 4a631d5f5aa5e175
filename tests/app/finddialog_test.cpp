/*
 * Exercises a find dialog with an owner widget but no main window, sending in clicks, synthetic
 * key presses and edits and reading back the text, options, position and FindNext signals. Each
 * test builds its own dialog, so the only state that could pass between tests is the code set,
 * which a guard resets. That code set decides both how much text the field accepts and which
 * characters survive in FindText.
 */
#include <gtest/gtest.h>

#include "app/FindDialog.h"
#include "platform/CodePage.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Declare it before the dialog: locals are destroyed in reverse order, so the dialog is gone
// before the code set is reset for the next case.
struct CodeSetGuard {
    explicit CodeSetGuard(const QByteArray &cs) { SetAnsiCodeSet(cs); }
    ~CodeSetGuard() { SetAnsiCodeSet({}); }
};

void Key(QWidget *w, int key, const QString &text = {})
{
    // sendEvent delivers synchronously, so the effect can be checked on the next line and the
    // event can live on the stack.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// Pastes text at the cursor the way the user would (insert counts as an edit).
void Type(QLineEdit *edit, const QString &text) { edit->insert(text); }

} // namespace

TEST(FindDialog, StartsSearchingDownForWholeWords)
{
    QWidget owner;
    TFindDialog dlg(&owner);
    EXPECT_FALSE(dlg.isModal());
    EXPECT_TRUE(dlg.FindText().isEmpty());
    EXPECT_FALSE(dlg.MatchCase());
    EXPECT_TRUE(dlg.WholeWord());
    EXPECT_TRUE(dlg.rbDown->isChecked());
    EXPECT_FALSE(dlg.rbUp->isEnabled());
    EXPECT_FALSE(dlg.rbDown->isEnabled());
    EXPECT_TRUE(dlg.btnFindNext->isDefault());
}

TEST(FindDialog, FindNextFromButtonAndEnterEscapeCloses)
{
    QWidget owner;
    TFindDialog dlg(&owner);
    int requests = 0;
    QObject::connect(&dlg, &TFindDialog::FindNext, [&] { ++requests; });
    dlg.ShowAt(QPoint(100, 100));

    dlg.btnFindNext->click();
    EXPECT_EQ(requests, 0); // nothing to search for yet
    dlg.SetFindText("word");
    dlg.btnFindNext->click();
    EXPECT_EQ(requests, 1);
    Key(dlg.edtFindText, Qt::Key_Return, "\r");
    EXPECT_EQ(requests, 2);
    EXPECT_TRUE(dlg.isVisible());

    Key(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    // The settings outlive the window.
    dlg.ShowAt(QPoint(100, 100));
    EXPECT_EQ(dlg.FindText(), "word");
}

TEST(FindDialog, ShowAtMovesOnlyToANewPoint)
{
    QWidget owner;
    TFindDialog dlg(&owner);
    dlg.ShowAt(QPoint(120, 130));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.pos(), QPoint(120, 130));

    // The dialog compares with the point it was last given, not with where it stands: the repeated
    // (120, 130) leaves the dragged position alone, while (140, 150) moves it.
    dlg.move(300, 310); // the user drags it away
    dlg.ShowAt(QPoint(120, 130));
    EXPECT_EQ(dlg.pos(), QPoint(300, 310));
    dlg.ShowAt(QPoint(140, 150));
    EXPECT_EQ(dlg.pos(), QPoint(140, 150));

    dlg.move(300, 310);
    dlg.close();
    dlg.ShowAt(QPoint(140, 150)); // opened anew: at the point again
    EXPECT_EQ(dlg.pos(), QPoint(140, 150));
}

TEST(FindDialog, TextIsLimitedTo255BytesOfTheCodePage)
{
    struct Case {
        const char *codeSet;
        QString typed;
        QString expected;
    };
    const QString cjk = QString::fromUtf8("\u4e2d"); // two bytes in GB18030, three in UTF-8
    // The limit counts encoded bytes: 85 characters of three bytes fill 255 exactly, while 127 of
    // two bytes stop at 254 because one more would need 256.
    const Case cases[] = {
        {"UTF-8", QString(300, 'a'), QString(255, 'a')},
        {"UTF-8", cjk.repeated(100), cjk.repeated(85)},
        {"GB18030", cjk.repeated(200), cjk.repeated(127)},
        {"GB18030", QString(254, 'a') + cjk, QString(254, 'a')}, // a character is never split
    };
    for (const Case &c : cases) {
        CodeSetGuard guard(c.codeSet);
        QWidget owner;
        TFindDialog dlg(&owner);
        // Typing and SetFindText are separate ways in, and both must cut at the same place.
        Type(dlg.edtFindText, c.typed);
        EXPECT_EQ(dlg.edtFindText->text(), c.expected) << c.codeSet;
        dlg.SetFindText(c.typed);
        EXPECT_EQ(dlg.edtFindText->text(), c.expected) << c.codeSet;
    }
}

TEST(FindDialog, PasteIntoTheMiddleKeepsWhatFits)
{
    QWidget owner;
    TFindDialog dlg(&owner);
    dlg.SetFindText(QString(250, 'a') + "zz");
    dlg.edtFindText->setCursorPosition(250);
    // The field holds 252 bytes, so three of the seven pasted characters fit. The paste is cut,
    // not the "zz" behind it, and the cursor ends at 250 + 3.
    Type(dlg.edtFindText, "bcdefgh");
    EXPECT_EQ(dlg.edtFindText->text(), QString(250, 'a') + "bcd" + "zz");
    EXPECT_EQ(dlg.edtFindText->cursorPosition(), 253);
}

TEST(FindDialog, FindTextIsWhatTheCodePageHolds)
{
    CodeSetGuard guard("ISO-8859-1");
    QWidget owner;
    TFindDialog dlg(&owner);
    dlg.SetFindText(QString::fromUtf8("caf\u00e9 \u4e2d"));
    EXPECT_EQ(dlg.FindText(), QString::fromUtf8("caf\u00e9 ?"));
    dlg.SetMatchCase(true);
    dlg.SetWholeWord(false);
    EXPECT_TRUE(dlg.MatchCase());
    EXPECT_FALSE(dlg.WholeWord());
}
