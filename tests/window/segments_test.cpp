/*
 * Drives the segments pane and the code picker with real mouse and key events next to a TRichEdit
 * in a splitter. The fixture fills the editor with 3001 coded segments, enough that reaching the
 * last one must scroll, and hands the editor and the code list to the pane. The tests then follow
 * a click from the pane to the editor's selection, typed tags from the editor back to the pane's
 * model, and keys through the picker to its signal.
 */
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "app/CodePicker.h"
#include "app/SegmentsPane.h"
#include "platform/RichEdit.h"

// The segments pane beside an editor on a real display: clicks, keys and the
// scrolling they cause, without the main window.
namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// The order matters: tests name a code by its index here, 0 for Work and 1 for Family.
TTagArray codes()
{
    TTagArray tags(2);
    tags[0].Name = "Work";
    tags[0].Abbr = "W";
    tags[0].BeginTag = "<work>";
    tags[0].EndTag = "</work>";
    tags[1].Name = "Family";
    tags[1].Abbr = "Fam";
    tags[1].BeginTag = "<fam>";
    tags[1].EndTag = "</fam>";
    tags[1].Color = 0xFF0000;
    return tags;
}

class SegmentsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One <work> segment a line for 3000 lines, then one <fam> segment: 3001 rows, where row 0
        // is turn 1 and row 3000 is the last line.
        QString text;
        for (int i = 1; i <= 3000; ++i)
            text += u8("Turn %1: we talked <work>about work %1</work> and more.\r\n").arg(i);
        text += u8("Last: <fam>my mother</fam>.\r\n");
        splitter.resize(1000, 600);
        editor = new TRichEdit(&splitter);
        pane = new TSegmentsPane(&splitter);
        editor->SetText(text);
        pane->SetEditor(editor);
        pane->SetCodeList(codes());
        splitter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    }

    // Whether the editor shows the caret's line now.
    bool caretShown() const { return editor->viewport()->rect().intersects(editor->cursorRect()); }

    // Parent of the editor and the pane, so it deletes both; the two pointers below don't own
    // anything.
    QSplitter splitter;
    TRichEdit *editor = nullptr;
    TSegmentsPane *pane = nullptr;
};

} // namespace

TEST_F(SegmentsWindow, ClickingARowSelectsAndShowsTheSegment)
{
    QTreeView *view = pane->View();
    ASSERT_EQ(view->model()->rowCount(), 3001);
    EXPECT_EQ(editor->verticalScrollBar()->value(), 0);
    // The click goes to a point in the viewport, so the row must be scrolled into view before its
    // rectangle is taken.
    view->scrollToBottom();
    QApplication::processEvents();
    const QModelIndex last = view->model()->index(3000, 1);
    const QRect cell = view->visualRect(last);
    ASSERT_TRUE(view->viewport()->rect().contains(cell.center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(editor->SelText(), u8("<fam>my mother</fam>"));
    QApplication::processEvents();
    EXPECT_GT(editor->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(caretShown());

    // Up and Return go to the segment before it.
    view->setFocus();
    // Up moves from row 3000 to row 2999, which holds turn 3000; Return then selects that segment
    // in the editor.
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(editor->SelText(), u8("<work>about work 3000</work>"));
    EXPECT_TRUE(caretShown());
}

TEST_F(SegmentsWindow, TypedCodingShowsUpAfterAPause)
{
    editor->setFocus();
    editor->SetSelStart(0);
    QTest::keyClicks(editor, u8("<fam>typed</fam> "));
    // Checked straight after the last key, without running the event loop for a while: the pane
    // still shows the old count.
    EXPECT_EQ(pane->Model()->rowCount(), 3001) << "not while typing";
    // Waits up to about a second, 50 times 20 ms, but stops as soon as the new row is there.
    for (int i = 0; i < 50 && pane->Model()->rowCount() != 3002; ++i)
        QTest::qWait(20);
    ASSERT_EQ(pane->Model()->rowCount(), 3002);
    EXPECT_EQ(pane->Model()->index(0, 1).data().toString(), u8("typed"));
    // The typed segment and the one in the last line.
    EXPECT_EQ(pane->Model()->CodeCount(1), 2);
    // The typed text is 17 characters long, "Turn 1: we talked " 18 and <work> 6. That puts 41
    // characters before "about", so its one-based place is 42.
    EXPECT_EQ(pane->Model()->index(1, 3).data().toString(), u8("42")) << "the row after moved along";
}

TEST_F(SegmentsWindow, PickerAtTheCaretTakesTheKeys)
{
    TCodePicker picker(&splitter);
    picker.SetCodes(codes());
    int chosen = -1;
    QObject::connect(&picker, &TCodePicker::CodePicked, [&](int c) { chosen = c; });
    editor->setFocus();
    picker.Popup(editor->viewport()->mapToGlobal(editor->cursorRect().bottomLeft()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    // Being exposed doesn't mean having the focus yet, and the keys below go to whichever widget
    // has it.
    for (int i = 0; i < 50 && QApplication::focusWidget() != picker.FilterEdit(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(QApplication::focusWidget(), picker.FilterEdit());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(picker.CurrentCode(), 1);
    // Only Work contains a "w", so filtering moves the current code from 1 back to 0.
    QTest::keyClicks(QApplication::focusWidget(), u8("w"));
    EXPECT_EQ(picker.CurrentCode(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(chosen, 0);
    EXPECT_FALSE(picker.isVisible());

    // Cleared so that a pick wrongly sent on Escape would show.
    chosen = -1;
    picker.Popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    QTest::keyClick(picker.FilterEdit(), Qt::Key_Escape);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(chosen, -1);
}
