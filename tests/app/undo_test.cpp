// Undo and redo on the real window.
#include <QKeyEvent>
#include <QMenu>
#include <QTextCursor>
#include <QToolButton>

#include "Child.h"
#include "FormFixture.h"
#include "app/TagToolBar.h"
#include "coding/Highlighter.h"
#include "platform/Colors.h"

namespace {
// One code whose colour is blue. The list writes it as red, green, blue, so 0000FF is what the
// tests compare with QColor(0, 0, 255).
const char *praise = "[Praise]\nabbr=PRS\nbegin=<p>\nend=</p>\ncolor=0000FF\n";

void press(TRichEdit *e, Qt::Key key, Qt::KeyboardModifiers mods, const QString &text = QString())
{
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and its effect is in place when press returns.
    QKeyEvent ev(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(e, &ev);
}
void type(TRichEdit *e, const QString &text)
{
    // Each character is a key press of its own. Qt numbers its letter keys by the capital's code,
    // so "a" goes out as Key_A, while the event text keeps the small letter that gets inserted.
    for (QChar c : text)
        press(e, Qt::Key(c.toUpper().unicode()), Qt::NoModifier, c);
}

// Undoes step by step to the start of the history; returns how many steps there were.
int undoAll(TRichEdit *e)
{
    // The limit of 100 ends the loop even if CanUndo stays true; the callers expect 1 or 2 steps,
    // so they would fail instead of hanging.
    int steps = 0;
    for (; e->CanUndo() && steps < 100; ++steps)
        e->Undo();
    return steps;
}
} // namespace

TEST_F(FormTest, UndoAndRedoTypingAndAManualCoding)
{
    // The file has no line break at its end, but the editor's text is expected with CR LF after
    // the last line, here and in the other tests.
    const QString path = writeFile("a.txt", "one word");
    open(path);
    loadCodes(praise);
    TRichEdit *e = &form->Editor();
    e->setFocus();
    EXPECT_FALSE(Child<QAction>(*form, "actUndo")->isEnabled());

    // Coding: tags, text and colour are one step.
    e->Select(4, 4);
    // Applies the first code of the list to the four selected characters from position 4, "word".
    clickCode(0);
    ASSERT_EQ(e->Text(), "one <p>word</p>\r\n");
    EXPECT_TRUE(Child<QAction>(*form, "actUndo")->isEnabled());
    // Sets the status by hand, without saving. The checks after the undo then show that the undo
    // itself puts back the star and "Unsaved", not the coding before it.
    form->State().SetStateWord("Saved");
    form->State().SetDocumentPath(path);
    press(e, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e->Text(), "one word\r\n");
    EXPECT_NE(colorAt(e, 4), QColor(0, 0, 255));
    EXPECT_EQ(form->State().DocumentPanel(), path + "*");
    EXPECT_EQ(form->State().StateWord(), "Unsaved");
    EXPECT_TRUE(Child<QAction>(*form, "actRedo")->isEnabled());
    press(e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(e->Text(), "one <p>word</p>\r\n");
    // The coded stretch is 3 + 4 + 4 = 11 characters long, so it covers positions 4 to 14, tags
    // included. Redo has to bring back the colour on each of them, not just the text.
    for (int i = 4; i < 15; ++i)
        EXPECT_EQ(colorAt(e, i), QColor(0, 0, 255)) << i;

    // A typed run undoes as one step, through the window's action too.
    e->Select(0, 0);
    type(e, "ab");
    EXPECT_EQ(e->Text(), "abone <p>word</p>\r\n");
    Child<QAction>(*form, "actUndo")->trigger();
    EXPECT_EQ(e->Text(), "one <p>word</p>\r\n");
    Child<QAction>(*form, "actRedo")->trigger();
    EXPECT_EQ(e->Text(), "abone <p>word</p>\r\n");
    // The redo put the typed run back on the history, so there are two steps: "ab" and the coding
    // under it.
    EXPECT_EQ(undoAll(e), 2);
    EXPECT_EQ(e->Text(), "one word\r\n");
}

TEST_F(FormTest, AutoCodeRunUndoesAsOneStepAndComesBackHighlighted)
{
    // "old" is already coded and must come through unchanged. "Color" has a capital although the
    // pattern is written small, so the match has to ignore case.
    const QString path = writeFile("a.txt", "<c>old</c> Color and a cat");
    open(path);
    loadCodes("[C]\nbegin=<c>\nend=</c>\ncolor=FF0000\nregExpr=colou?r\n"
              "[A]\nbegin=<a>\nend=</a>\ncolor=00FF00\nregExpr=cat\n");
    TRichEdit *e = &form->Editor();
    // Tags is the shared list that loadCodes has filled, so it can only be read after that call.
    const QColor red = ColorFromNumber(Tags[0].Color);
    const QColor green = ColorFromNumber(Tags[1].Color);
    const QString before = "<c>old</c> Color and a cat\r\n";
    const QString after = "<c>old</c> <c>Color</c> and a <a>cat</a>\r\n";
    form->btnAutoTagClick();
    ASSERT_EQ(e->Text(), after);

    // The second round shows that a redo leaves the history as it was after the run: again exactly
    // one step to undo, with the same text, colours and sizes.
    for (int round = 0; round < 2; ++round) {
        form->State().SetStateWord("Saved");
        form->State().SetDocumentPath(path);
        Child<QAction>(*form, "actUndo")->trigger();
        EXPECT_EQ(e->Text(), before);
        EXPECT_EQ(form->State().DocumentPanel(), path + "*");
        EXPECT_EQ(form->State().StateWord(), "Unsaved");
        // Coloured with small tags, as after loading the code list.
        EXPECT_EQ(colorAt(e, 4), red);
        // In the text before the run, position 0 is in the tag "<c>" and 4 is in "old". Position
        // 12 is in "Color", which must lose its red when its tags go.
        EXPECT_EQ(sizeAt(e, 0), 9);
        EXPECT_NE(sizeAt(e, 4), 9);
        EXPECT_NE(colorAt(e, 12), red);
        EXPECT_FALSE(e->CanUndo()); // the whole run was one step

        Child<QAction>(*form, "actRedo")->trigger();
        EXPECT_EQ(e->Text(), after);
        // In the coded text the second "<c>" takes positions 11 to 13, so 14 is the "C" of
        // "Color". "<a>" takes 30 to 32, so 34 is inside "cat".
        EXPECT_EQ(colorAt(e, 14), red);
        EXPECT_EQ(sizeAt(e, 11), 9);
        EXPECT_EQ(colorAt(e, 34), green);
        EXPECT_EQ(sizeAt(e, 31), 9);
        EXPECT_FALSE(e->CanRedo());
    }
    // Typing after the redo goes on from the text it brought back; undone and typed
    // over, nothing is left to redo.
    e->Select(0, 0);
    type(e, "x");
    EXPECT_EQ(e->Text(), "x" + after);
    // The first undo takes back the "x", the second the whole coding run.
    e->Undo();
    e->Undo();
    EXPECT_EQ(e->Text(), before);
    e->Select(0, 0);
    type(e, "y");
    EXPECT_FALSE(e->CanRedo());
    EXPECT_EQ(e->Text(), "y" + before);
    // The "y" in front moves everything by one, so position 5 is the letter of "old" that was at
    // 4.
    EXPECT_EQ(colorAt(e, 5), red);
}

TEST_F(FormTest, OpenFileAndCodeListStartAFreshHistory)
{
    open(writeFile("a.txt", "text"));
    loadCodes(praise);
    TRichEdit *e = &form->Editor();
    e->setFocus();
    type(e, "x");
    ASSERT_TRUE(Child<QAction>(*form, "actUndo")->isEnabled());
    // Loading the same list again is enough to drop the history; the typed "x" stays in the text
    // as an unsaved change.
    loadCodes(praise);
    EXPECT_FALSE(e->CanUndo());
    EXPECT_FALSE(Child<QAction>(*form, "actUndo")->isEnabled());

    type(e, "y");
    // Leaves a step to redo, so the checks after opening the next file show that this side of the
    // history is emptied too.
    Child<QAction>(*form, "actUndo")->trigger();
    ASSERT_TRUE(Child<QAction>(*form, "actRedo")->isEnabled());
    confirms.push_back(TAnswer::No); // the unsaved change is given up
    open(writeFile("b.txt", "other"));
    EXPECT_FALSE(e->CanUndo());
    EXPECT_FALSE(e->CanRedo());
    EXPECT_FALSE(Child<QAction>(*form, "actUndo")->isEnabled());
    EXPECT_FALSE(Child<QAction>(*form, "actRedo")->isEnabled());
    // A disabled action ignores the trigger, so nothing of the earlier document can come back into
    // the new one.
    Child<QAction>(*form, "actUndo")->trigger();
    EXPECT_EQ(e->Text(), "other\r\n");
}

TEST_F(FormTest, HighlightingALongDocumentLeavesNoFormattingSteps)
{
    QByteArray doc;
    // 3000 lines give the highlighter thousands of places to format. Only "<p>" belongs to the
    // loaded list; "<q>" does not.
    for (int i = 0; i < 3000; ++i)
        doc += "<p>segment " + QByteArray::number(i) + "</p> and <q>more</q>\r\n";
    open(writeFile("long.txt", doc));
    loadCodes(praise);
    TRichEdit *e = &form->Editor();
    const QString loaded = e->Text();
    e->Select(0, 0);
    e->SetSelText("x");
    // Runs right after the edit, when formatting recorded as undo steps would land on top of the
    // "x" and raise the count above 1.
    HighlightTags(Tags, *e);
    // The typed "x" is all there is to undo, and it can be redone.
    EXPECT_EQ(undoAll(e), 1);
    EXPECT_EQ(e->Text(), loaded);
    e->Redo();
    EXPECT_EQ(e->Text(), "x" + loaded);
    EXPECT_FALSE(e->CanRedo());
}

TEST_F(FormTest, ContextMenuEndsWithUndoAndRedo)
{
    open(writeFile("a.txt", "text"));
    loadCodes("");
    TRichEdit *e = &form->Editor();
    // Sends the signal of a right click and tells whether the menu came up. It hides the menu
    // again so that the next call starts from a closed one.
    const auto shown = [&] {
        emit e->customContextMenuRequested(QPoint(5, 5));
        const bool visible = Child<QMenu>(*form, "PopMenu")->isVisible();
        Child<QMenu>(*form, "PopMenu")->hide();
        return visible;
    };
    // No codes and nothing to undo: no menu.
    EXPECT_FALSE(shown());
    e->setFocus();
    type(e, "z");
    EXPECT_TRUE(shown());
    const QList<QAction *> items = Child<QMenu>(*form, "PopMenu")->actions();
    // The order is divider, Undo, Redo, Cut, Copy, Paste, Memo, which is why the clipboard items
    // are taken as three from index 3.
    ASSERT_EQ(items.size(), 7);
    EXPECT_FALSE(items[0]->isVisible()); // no divider above nothing
    EXPECT_EQ(items[1]->text(), "&Undo");
    EXPECT_TRUE(items[1]->isEnabled());
    EXPECT_EQ(items[2]->text(), "&Redo");
    EXPECT_FALSE(items[2]->isEnabled());
    QStringList clipboard;
    for (QAction *a : items.mid(3, 3))
        clipboard << a->text();
    EXPECT_EQ(clipboard, (QStringList{"Cu&t", "&Copy", "&Paste"}));
    EXPECT_EQ(items[6]->text(), QString::fromUtf8("&Memo\u2026")); // memos come last
    // The edit items are no code items.
    form->actionTagExecute(items[1]);
    // The handler for code items was given Undo and must ignore it: the "z" is still there until
    // the item itself is triggered.
    EXPECT_EQ(e->Text(), "ztext\r\n");
    items[1]->trigger();
    EXPECT_EQ(e->Text(), "text\r\n");
    // The same action objects are looked at again without reopening the menu, so their state has
    // to follow the history by itself.
    EXPECT_TRUE(items[2]->isEnabled());
}
