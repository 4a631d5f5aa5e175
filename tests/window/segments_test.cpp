/*
 * Drives the segments pane with real clicks and keys, first beside a bare editor in a splitter,
 * then inside the main window. Clicking a row selects its segment in the editor, and edits in the
 * editor flow back into the pane's model. Commands must reach the model at once, while typing
 * waits for a follow delay, which the tests set to a day to hold it off or to zero to let it
 * through. The code picker is tested on the first fixture too, and the window tests also compare
 * screen pixels and check the pane's layout.
 */
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTextBlock>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "Child.h"
#include "WindowFixture.h"
#include "app/CodePicker.h"
#include "app/SegmentsPane.h"
#include "editor/RichEdit.h"

// The segments pane beside an editor on a real display: clicks, keys and the
// scrolling they cause, without the main window.
namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// The order matters: the tests refer to codes by index, 0 for Work and 1 for Family.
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
        QString text;
        // One coded span per turn, plus the last line's, gives the 3001 rows the tests count on. A
        // single arg call fills both %1 in the line with the same number.
        for (int i = 1; i <= 3000; ++i)
            text += u8("Turn %1: we talked <work>about work %1</work> and more.\r\n").arg(i);
        text += u8("Last: <fam>my mother</fam>.\r\n");
        splitter.resize(1000, 600);
        // The splitter is the parent and deletes both widgets, so the raw pointers in the fixture
        // need no cleanup.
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
    view->scrollToBottom();
    QApplication::processEvents();
    // Rows count from zero, so 3000 is the last of 3001; column 1 holds the segment's text.
    const QModelIndex last = view->model()->index(3000, 1);
    const QRect cell = view->visualRect(last);
    // A click outside the viewport would miss the row, so the test first makes sure the scroll
    // brought it into sight.
    ASSERT_TRUE(view->viewport()->rect().contains(cell.center()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(editor->SelText(), u8("<fam>my mother</fam>"));
    QApplication::processEvents();
    EXPECT_GT(editor->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(caretShown());

    // Up and Return go to the segment before it.
    view->setFocus();
    // Up makes row 2999 current, which is turn 3000 because turns count from one; Return then
    // selects it.
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(editor->SelText(), u8("<work>about work 3000</work>"));
    EXPECT_TRUE(caretShown());
}

TEST_F(SegmentsWindow, TypedCodingShowsUpAfterAPause)
{
    // A pause no typing reaches, however slow the keys come; then one that ends at once.
    pane->SetFollowDelay(24 * 3600 * 1000);
    editor->setFocus();
    editor->SetSelStart(0);
    QTest::keyClicks(editor, u8("<fam>typed</fam> "));
    QApplication::processEvents();
    // Events have been processed by now, so an unchanged count shows that the pane is waiting for
    // the pause.
    EXPECT_EQ(pane->Model()->rowCount(), 3001) << "not while typing";
    pane->SetFollowDelay(0);
    // No further key is typed, so the shorter delay has to release the refresh that is already
    // pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->Model()->rowCount() == 3002; }, 60'000));
    EXPECT_EQ(pane->Model()->index(0, 1).data().toString(), u8("typed"));
    // Family now has the typed segment and the one in the last line.
    EXPECT_EQ(pane->Model()->CodeCount(1), 2);
    // The typed text is 17 characters long, "Turn 1: we talked " is 18 and <work> is 6. The
    // segment's text therefore starts at offset 41, shown counting from one as 42; before the
    // typing it would have been 25.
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
    (void)QTest::qWaitFor([&] { return QApplication::focusWidget() == picker.FilterEdit(); }, 60'000);
    // The wait above discards its result, so that this check decides and prints the widget that
    // has the focus instead.
    ASSERT_EQ(QApplication::focusWidget(), picker.FilterEdit());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(picker.CurrentCode(), 1);
    // Just Work matches "w", as neither Family nor Fam contains the letter, so the current code
    // goes from 1 back to 0.
    QTest::keyClicks(QApplication::focusWidget(), u8("w"));
    EXPECT_EQ(picker.CurrentCode(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(chosen, 0);
    EXPECT_FALSE(picker.isVisible());

    // Cleared so that the 0 from the first round cannot pass for a pick; Escape must close the
    // picker without emitting one.
    chosen = -1;
    picker.Popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    QTest::keyClick(picker.FilterEdit(), Qt::Key_Escape);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(chosen, -1);
}

// ---------------------------------------------------------------- in the window

namespace {

// The pane shown in the main window, over a document with six segments, following
// typing only when the test says.
class PaneInWindow : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        form->resize(1000, 700);
        form->OpenFiles({longDocument(3), sampleCodeList()});
        // Shows that OpenFiles took the second path as the code list and not as another document.
        ASSERT_EQ(form->State().CodeListName(), "codelist.ini");
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Set before the pane is shown, so that rows appearing later in a test come from a command
        // and not from the typing delay.
        pane().SetFollowDelay(24 * 3600 * 1000);
        Child<QAction>(*form, "actSegments")->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane().isVisible(); }, 60'000));
        ASSERT_EQ(pane().Model()->rowCount(), 6);
        QApplication::processEvents();
    }
    TSegmentsPane &pane() const { return form->SegmentsPane(); }
    // The editor as it stands on the screen, not painted afresh.
    QImage onScreen() const
    {
        QApplication::processEvents();
        QWidget *view = editor()->viewport();
        const QPoint at = view->mapTo(form.get(), QPoint(0, 0));
        // Reads the pixels already on the screen, so lines left unpainted after an edit show up;
        // rendering the widget anew would hide them. The offset is that of the viewport within the
        // window.
        return view->screen()->grabWindow(form->winId(), at.x(), at.y(), view->width(), view->height()).toImage();
    }
    // Sends the key to whichever widget has the focus, as a keyboard would, so a test notices when
    // focus strays into the editor.
    void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
};

} // namespace

// Clicking a row shows its segment; the keys stay in the pane, and once back in
// the document no key replaces what the pane selected.
TEST_F(PaneInWindow, BrowsingTheRowsNeverEditsTheDocument)
{
    const QString text = editor()->Text();
    QTreeView *view = pane().View();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 1)).center());
    EXPECT_EQ(editor()->SelText(), u8("<hp>That my daughter can go to a good school and that the rent stays as it is.</hp>"));
    EXPECT_TRUE(pane().isAncestorOf(QApplication::focusWidget()));
    // The Tabs walk the focus through the pane's widgets; if one of them led into the editor, the
    // next key would change the text.
    for (Qt::Key k : {Qt::Key_Tab, Qt::Key_Down, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab})
        key(k);
    EXPECT_EQ(editor()->Text(), text);
    EXPECT_TRUE(pane().isAncestorOf(QApplication::focusWidget()));

    view->setFocus();
    view->setCurrentIndex(view->model()->index(1, 0));
    key(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), view);
    key(Qt::Key_Escape);
    ASSERT_EQ(QApplication::focusWidget(), editor());
    // After Escape, keys act behind the segment and not on a selection. Tab inserts a tab there,
    // while Delete and Backspace must leave the closing tag and the line end in place.
    const struct {
        Qt::Key key;
        const char *after; // what stands right after the segment then
    } cases[] = {{Qt::Key_Tab, "</hp>\t"}, {Qt::Key_Delete, "</hp>\r\n"}, {Qt::Key_Backspace, "</hp>\r\n"}};
    for (const auto &c : cases) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 1)).center());
        key(Qt::Key_Escape);
        key(c.key);
        const QString now = editor()->Text();
        EXPECT_TRUE(now.contains(u8("rent stays as it is.") + u8(c.after))) << int(c.key);
        // A key that changed nothing needs no undo; CanUndo keeps the loop from running forever if
        // the text cannot be restored.
        while (editor()->Text() != text && editor()->CanUndo())
            editor()->Undo();
    }
    EXPECT_EQ(editor()->Text(), text);
}

// A coded paragraph that grows by a line while typing pushes the lines below down
// on the screen, as a fresh layout of the window shows them.
TEST_F(PaneInWindow, TypingMovesTheLinesBelowAGrowingParagraph)
{
    TRichEdit &e = *editor();
    e.setFocus();
    // The caret goes just before the closing tag, so the typing lands inside the coded paragraph
    // and the offset stays within the same block.
    const int end = int(e.Text().indexOf(u8("</hp>")));
    e.SetSelStart(end);
    const auto lines = [&] { return e.document()->findBlock(e.DocPos(end)).lineCount(); };
    const int before = lines();
    // Typing a space and a letter gives the line places to wrap. The bound of 100 rounds ends the
    // loop if it never does, and the assertion below then fails.
    for (int i = 0; i < 100 && lines() == before; ++i) {
        QTest::keyClick(&e, Qt::Key_Space);
        QApplication::processEvents();
        QTest::keyClick(&e, Qt::Key_W);
        QApplication::processEvents();
    }
    ASSERT_GT(lines(), before);
    const QImage typed = onScreen();
    // Going one pixel wider and back forces a new layout while ending at the same size, so the two
    // images can be compared pixel by pixel.
    form->resize(form->width() + 1, form->height());
    QApplication::processEvents();
    form->resize(form->width() - 1, form->height());
    const QImage relaid = onScreen();
    ASSERT_EQ(typed.size(), relaid.size());
    EXPECT_TRUE(typed == relaid);
}

// Commands show in the pane at once; Open File brings the new document's rows.
TEST_F(PaneInWindow, CommandsAndOpenFileShowAtOnce)
{
    TRichEdit &e = *editor();
    TSegmentsModel *model = pane().Model();
    e.setFocus();
    const int helpful = int(e.Text().indexOf(u8("helpful")));
    e.Select(helpful, 7);
    QTest::keyClick(&e, Qt::Key_1, Qt::AltModifier); // Praise
    // Nothing waits or processes events in between, and the typing delay is a day, so the command
    // itself must have updated the model.
    EXPECT_EQ(model->rowCount(), 7) << "coding";
    e.Undo();
    EXPECT_EQ(model->rowCount(), 6) << "undo";
    e.Redo();
    EXPECT_EQ(model->rowCount(), 7) << "redo";
    form->btnAutoTagClick();
    EXPECT_GT(model->rowCount(), 7) << "Auto Code";

    WriteBytes(dir.path("plain.txt"), "Nothing coded here.\r\n");
    form->OpenDocumentFile(dir.path("plain.txt"));
    // Makes sure the new document was really opened, so that the zero rows below are its own.
    ASSERT_EQ(form->State().DocumentPath(), dir.path("plain.txt"));
    EXPECT_EQ(model->rowCount(), 0);
}

// At 1000 by 700 the pane's filter has room, the context is in sight, and typing
// in the filter leaves the pane's width alone.
TEST_F(PaneInWindow, NarrowPaneKeepsItsFilterAndContextInSight)
{
    auto *filter = pane().findChild<QLineEdit *>();
    ASSERT_TRUE(filter);
    EXPECT_GE(filter->width(), filter->fontMetrics().horizontalAdvance(u8("Filter by text")));
    QTreeView *view = pane().View();
    // The column constant is one higher than the header section it stands for; the title check
    // below catches a shift between them.
    const int context = TSegmentsModel::ColContext - 1;
    ASSERT_EQ(view->model()->headerData(context, Qt::Horizontal).toString(), u8("Context"));
    // At least 40 pixels to the right of the column's left edge must fit in the view.
    EXPECT_LT(view->header()->sectionViewportPosition(context) + 40, view->viewport()->width());

    const int width = pane().width();
    filter->setFocus();
    // The pieces add up to "that my", which three of the six rows match; the width is checked
    // after each piece because the rows change as the filter grows.
    for (const char *typed : {"t", "h", "a", "t", " my"}) {
        QTest::keyClicks(filter, u8(typed));
        QApplication::processEvents();
        EXPECT_EQ(pane().width(), width) << typed;
    }
    EXPECT_EQ(pane().Model()->rowCount(), 3);
}
