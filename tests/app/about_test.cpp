/*
 * Opens real About windows and checks their lifetime, their fixed layout and text, and a memo that
 * can be selected from but not edited. Each test keeps the owner on its stack, so the windows it
 * opened are destroyed with it and frmAbout is null again for the next test.
 */
#include <gtest/gtest.h>

#include "app/About.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>

namespace {

// Delivers the press straight to w before returning, so w needs neither focus nor an active
// window.
void Key(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST(About, EveryCallShowsAnotherWindowAndClosingOneLeavesTheOthers)
{
    // Declared outside the block because a QPointer turns null when its object is destroyed, which
    // is checked after owner has gone.
    QPointer<TfrmAbout> first, second;
    {
        QWidget owner;
        owner.show();
        first = ShowAboutWindow(&owner);
        EXPECT_EQ(frmAbout, first);
        second = ShowAboutWindow(&owner);
        ASSERT_NE(first, second);
        EXPECT_EQ(frmAbout, second);
        EXPECT_TRUE(first->isVisible() && first->isWindow());
        EXPECT_TRUE(second->isVisible() && second->isWindow());

        first->close();
        EXPECT_FALSE(first->isVisible());
        EXPECT_TRUE(first); // hidden, not destroyed
        EXPECT_TRUE(second->isVisible());
        EXPECT_TRUE(owner.isVisible());
    }
    // The windows go with their owner, and the global does not dangle.
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(frmAbout, nullptr);
}

TEST(About, WindowLayoutAndContent)
{
    QWidget owner;
    TfrmAbout *w = ShowAboutWindow(&owner);
    EXPECT_EQ(w->windowTitle(), "About");
    EXPECT_EQ(w->size(), QSize(603, 556));
    // Equal limits mean the user cannot resize the window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w->Image1->geometry(), QRect(8, 20, 130, 133));
    EXPECT_FALSE(w->Image1->pixmap().isNull());
    EXPECT_EQ(w->Label1->text(), "2011-7-15");
    EXPECT_EQ(w->Label1->pos(), QPoint(44, 159));
    EXPECT_EQ(w->Memo1->geometry(), QRect(144, 20, 441, 525));

    const QStringList paragraphs = w->Memo1->toPlainText().split("\n\n");
    // Stops the test here on a mismatch, since the indexes up to 7 below would run out of range.
    ASSERT_EQ(paragraphs.size(), 8);
    EXPECT_EQ(paragraphs[0], "Velmora 1.1");
    EXPECT_TRUE(paragraphs[3].contains("codelist.ini"));
    EXPECT_EQ(paragraphs[7].split('\n').size(), 4); // lead-in and three citation lines
    EXPECT_TRUE(paragraphs[7].contains("2011"));
}

TEST(About, MemoIsReadOnlyButTakesFocusAndSelection)
{
    QWidget owner;
    TfrmAbout *w = ShowAboutWindow(&owner);
    QPlainTextEdit *memo = w->Memo1;
    const QString text = memo->toPlainText();
    EXPECT_TRUE(memo->isEnabled());
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(memo->focusPolicy() & Qt::TabFocus);
    QWidget *first = w->nextInFocusChain();
    // The focus chain is a ring, so with no Tab stop the walk ends back at w and the check fails
    // instead of looping.
    while (first != w && !(first->focusPolicy() & Qt::TabFocus))
        first = first->nextInFocusChain();
    EXPECT_EQ(first, memo); // first in the tab order

    Key(memo, Qt::Key_X, Qt::NoModifier, "x");
    Key(memo, Qt::Key_Delete);
    EXPECT_EQ(memo->toPlainText(), text);

    Key(memo, Qt::Key_A, Qt::ControlModifier);
    // Only sizes are compared: selectedText() separates paragraphs with U+2029 where toPlainText()
    // has a newline, one character each.
    EXPECT_EQ(memo->textCursor().selectedText().size(), text.size());
}
