// Loading a code list, coding by hand, highlighting and Auto Code on the real window.
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QFile>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>

#include "Child.h"
#include "FormFixture.h"
#include "app/TagToolBar.h"
#include "codelist/TagInfo.h"
#include "platform/Colors.h"

namespace {

// The text the tooltip of w shows: the real tooltip label, read the way a label
// reads its text (markup when it looks like markup), line breaks as "\n".
QString shownToolTip(QWidget *w)
{
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), w->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(w, &help);
    QLabel *label = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == "qtooltip_label" && top->isVisible())
            label = qobject_cast<QLabel *>(top);
    if (!label)
        return "(no tooltip)";
    QTextDocument doc;
    const bool markup = label->textFormat() == Qt::RichText
                        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (markup)
        doc.setHtml(label->text());
    else
        doc.setPlainText(label->text());
    QToolTip::hideText();
    return doc.toPlainText().replace(QChar(QChar::LineSeparator), '\n');
}

const char *threeCodes = "[Praise]\nabbr=PRS\nbegin=<p>\nend=</p>\ncolor=0000FF\ndescription=x\n"
                         "[-]\nabbr=no\n"
                         "[Blame]\nabbr=BLAME!\nbegin=<b>\nend=</b>\ncolor=FF0000\n";
} // namespace

TEST_F(FormTest, CodeListBuildsButtonsMenuAndIconsInEntryOrder)
{
    open(writeFile("a.txt", "hello"));
    loadCodes(threeCodes);
    ASSERT_EQ(Tags.size(), 3);
    const QList<QWidget *> &buttons = Child<TTagToolBar>(*form, "tbrTag")->Buttons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->objectName(), "tb0");
    EXPECT_EQ(buttons[1]->objectName(), "tb1");
    EXPECT_EQ(buttons[2]->objectName(), "tb2");
    auto *b0 = qobject_cast<QToolButton *>(buttons[0]);
    ASSERT_TRUE(b0);
    EXPECT_EQ(b0->text(), "PRS");
    EXPECT_EQ(shownToolTip(b0).toStdString(), "Praise(PRS): <p>...</p>\nNotes: x\nKey: Alt+1");
    EXPECT_EQ(b0->size(), QSize(75, 39));
    EXPECT_TRUE(qobject_cast<TToolSeparator *>(buttons[1]));
    EXPECT_EQ(buttons[1]->width(), 15);
    EXPECT_EQ(qobject_cast<QToolButton *>(buttons[2])->text(), "BLAM");
    // Buttons lie left to right in entry order.
    EXPECT_LT(buttons[0]->x(), buttons[1]->x());
    EXPECT_LT(buttons[1]->x(), buttons[2]->x());

    const QList<QAction *> items = Child<QMenu>(*form, "PopMenu")->actions();
    // The code items, then a divider with undo, redo, the clipboard, then the memo.
    ASSERT_EQ(items.size(), 10);
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4], Child<QAction>(*form, "actUndo"));
    EXPECT_EQ(items[5], Child<QAction>(*form, "actRedo"));
    EXPECT_EQ(items[6], Child<QAction>(*form, "actCut"));
    EXPECT_EQ(items[7], Child<QAction>(*form, "actCopy"));
    EXPECT_EQ(items[8], Child<QAction>(*form, "actPaste"));
    EXPECT_EQ(items[9], Child<QAction>(*form, "actMemo"));
    EXPECT_EQ(items[0]->objectName(), "mi0");
    EXPECT_EQ(items[0]->text(), "Praise(PRS): <p>...</p>");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "Blame(BLAM): <b>...</b>");
    EXPECT_EQ(form->CodeImages().size(), 3);
    EXPECT_TRUE(Child<QWidget>(*form, "plTag")->isVisible());

    // A second, shorter list leaves exactly its own buttons and items.
    loadCodes("[Only]\nabbr=ONE\nbegin=<o>\nend=</o>\n");
    EXPECT_EQ(Child<TTagToolBar>(*form, "tbrTag")->Buttons().size(), 1);
    EXPECT_EQ(Child<QMenu>(*form, "PopMenu")->actions().size(), 1 + 7); // the divider and the six edit items follow the code
    EXPECT_EQ(Child<QMenu>(*form, "PopMenu")->actions()[0]->objectName(), "mi0");
    EXPECT_EQ(form->CodeImages().size(), 1);
    EXPECT_EQ(Child<TTagToolBar>(*form, "tbrTag")->findChildren<QToolButton *>().size(), 1);
}

// A hint shows its text as written, whatever markup it seems to hold: tags, entities,
// blanks, and the break before the notes as one line break.
TEST_F(FormTest, CodeButtonHintsShowTheirTextAsWritten)
{
    open(writeFile("a.txt", "hello"));
    struct Case {
        const char *section; // the keys after [Code]
        const char *shown;
    } cases[] = {
        {"abbr=P\nbegin=<p>\nend=</p>\ndescription=<b>bold</b> and <em>this</em>",
         "Code(P): <p>...</p>\nNotes: <b>bold</b> and <em>this</em>"},
        {"begin=<br>\nend=&amp;\ndescription=a  &lt;b&gt;   c", "Code(): <br>...&amp;\nNotes: a  &lt;b&gt;   c"},
        {"begin=[a]\nend=[/a]\ndescription=plain", "Code(): [a]...[/a]\nNotes: plain"},
        {"begin=<q>\nend=</q>", "Code(): <q>...</q>"},
    };
    for (const Case &c : cases) {
        loadCodes(QStringLiteral("[Code]\n") + c.section + "\n");
        // The code's key comes last.
        EXPECT_EQ(shownToolTip(Child<TTagToolBar>(*form, "tbrTag")->Buttons().value(0)).toStdString(),
                  std::string(c.shown) + "\nKey: Alt+1")
            << c.section;
    }
}

TEST_F(FormTest, CodingWrapsTheSelectionFromButtonAndMenu)
{
    open(writeFile("a.txt", "one word\r\ntwo"));
    loadCodes(threeCodes);
    TRichEdit *e = &form->Editor();
    // "word" selected, coded with Praise by its button.
    e->Select(4, 4);
    clickCode(0);
    EXPECT_EQ(e->Text(), "one <p>word</p>\r\ntwo\r\n");
    EXPECT_EQ(e->SelStart(), 15);
    EXPECT_EQ(e->SelLength(), 0);
    EXPECT_EQ(ColorFromNumber(Tags[0].Color), QColor(0, 0, 255));
    for (int i = 4; i < 15; ++i)
        EXPECT_EQ(colorAt(e, i), QColor(0, 0, 255)) << i;
    EXPECT_EQ(form->State().StateWord(), "Unsaved");
    // Across a line break, from the menu with Blame.
    e->Select(7, 13);
    Child<QMenu>(*form, "PopMenu")->actions()[2]->trigger();
    EXPECT_EQ(e->Text(), "one <p><b>word</p>\r\ntwo</b>\r\n");
    EXPECT_EQ(colorAt(e, 22), ColorFromNumber(Tags[2].Color));
    // No selection: an empty pair at the caret.
    e->Select(0, 0);
    Child<QMenu>(*form, "PopMenu")->actions()[0]->trigger();
    EXPECT_TRUE(e->Text().startsWith("<p></p>one"));
    EXPECT_EQ(e->SelStart(), 7);
}

// A segment coded by hand shows in its code's colour throughout, its tags and those
// inside it at full size, until the next highlighting; the saved RTF holds it so.
TEST_F(FormTest, CodingByHandKeepsFullSizeTagsUntilTheNextHighlighting)
{
    open(writeFile("a.txt", "one <b>x</b> two"));
    loadCodes(threeCodes);
    TRichEdit *e = &form->Editor();
    const QColor blue(0, 0, 255), red(255, 0, 0);
    ASSERT_EQ(sizeAt(e, 4), 9);
    e->Select(0, 12);
    clickCode(0);
    ASSERT_EQ(e->Text(), "<p>one <b>x</b></p> two\r\n");
    for (int i : {0, 3, 7, 10, 16, 18})
        EXPECT_EQ(colorAt(e, i), blue) << i;
    for (int i : {0, 7, 11, 16})
        EXPECT_NE(sizeAt(e, i), 9) << i;
    // Typed inside, it stays so.
    e->Select(4, 0);
    e->SetSelText("z");
    e->Select(20, 0);
    e->SetSelText("y");
    EXPECT_EQ(e->Text(), "<p>ozne <b>x</b></p>y two\r\n");
    EXPECT_EQ(colorAt(e, 4), blue);
    EXPECT_NE(sizeAt(e, 17), 9);

    answer(dir.path("r.rtf"), 1);
    form->btnSaveAsClick();
    ASSERT_EQ(form->State().StateWord(), "Saved");
    loadCodes(threeCodes); // the next highlighting shrinks them
    EXPECT_EQ(sizeAt(e, 0), 9);
    EXPECT_EQ(colorAt(e, 8), red);
    open(dir.path("r.rtf"));
    EXPECT_EQ(e->Text(), "<p>ozne <b>x</b></p>y two\r\n");
    EXPECT_NE(sizeAt(e, 0), 9);
    EXPECT_EQ(colorAt(e, 8), blue);
}

// Undone, the coding leaves the text coloured as it was.
TEST_F(FormTest, UndoingACodingByHandColorsTheTextAsBefore)
{
    open(writeFile("a.txt", "one <b>x</b> two"));
    loadCodes(threeCodes);
    TRichEdit *e = &form->Editor();
    e->Select(4, 8);
    clickCode(0);
    ASSERT_EQ(e->Text(), "one <p><b>x</b></p> two\r\n");
    e->Undo();
    ASSERT_EQ(e->Text(), "one <b>x</b> two\r\n");
    EXPECT_EQ(sizeAt(e, 4), 9);
    EXPECT_EQ(colorAt(e, 7), QColor(255, 0, 0));
}

TEST_F(FormTest, HighlightingColorsSegmentsAndShrinksTags)
{
    open(writeFile("a.txt", "x <a>one</a> y <A>two</A>"));
    loadCodes("[A]\nabbr=A\nbegin=<a>\nend=</a>\ncolor=FF0000\n");
    TRichEdit *e = &form->Editor();
    const QColor red = ColorFromNumber(Tags[0].Color);
    EXPECT_EQ(red, QColor(255, 0, 0));
    for (int i : {2, 5, 7, 8, 11, 15, 18, 20, 24})
        EXPECT_EQ(colorAt(e, i), red) << i;
    EXPECT_NE(colorAt(e, 0), red);
    EXPECT_NE(colorAt(e, 13), red);
    EXPECT_EQ(sizeAt(e, 2), 9);
    EXPECT_EQ(sizeAt(e, 9), 9);
    EXPECT_NE(sizeAt(e, 5), 9);
    EXPECT_EQ(e->SelStart(), 0);
    EXPECT_EQ(e->SelLength(), 0);
}

TEST_F(FormTest, FaultyCodePatternIsReportedOnceAndTheRestRuns)
{
    open(writeFile("a.txt", "<b>bad</b> (x"));
    loadCodes("[Bad]\nbegin=(\nend=x\ncolor=00FF00\n[B]\nbegin=<b>\nend=</b>\ncolor=0000FF\n");
    EXPECT_EQ(messages, QStringList{"Regular Expression Error!"});
    EXPECT_EQ(colorAt(&form->Editor(), 4), ColorFromNumber(Tags[1].Color));
}

TEST_F(FormTest, AutoCodeWrapsAndHighlights)
{
    open(writeFile("a.txt", "Color and colour"));
    loadCodes("[C]\nbegin=<c>\nend=</c>\ncolor=FF0000\nregExpr=colou?r\n");
    form->btnAutoTagClick();
    EXPECT_EQ(form->Editor().Text(), "<c>Color</c> and <c>colour</c>\r\n");
    EXPECT_EQ(sizeAt(&form->Editor(), 0), 9);
    EXPECT_EQ(form->State().StateWord(), "Unsaved");
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(FormTest, AutoCodeStopsAtAFaultyPatternKeepingEarlierCodes)
{
    open(writeFile("a.txt", "cat dog bird"));
    loadCodes("[1]\nbegin=<1>\nend=</1>\nregExpr=cat\n"
              "[2]\nbegin=<2>\nend=</2>\nregExpr=(dog\n"
              "[3]\nbegin=<3>\nend=</3>\nregExpr=bird\n");
    Child<QAction>(*form, "btnStat")->setEnabled(false);
    form->btnAutoTagClick();
    EXPECT_EQ(form->Editor().Text(), "<1>cat</1> dog bird\r\n");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(Child<QAction>(*form, "btnStat")->isEnabled());
    // No highlighting ran: the tags keep their size.
    EXPECT_NE(sizeAt(&form->Editor(), 0), 9);
}

TEST_F(FormTest, IconsComeFromTheProgramsFolderAndFallBack)
{
    QDir().mkpath(dir.path("icons"));
    QFile::copy(dir.path("default.ico"), dir.path("icons/a.ico"));
    open(writeFile("a.txt", "x"));
    loadCodes("[A]\nico=icons\\a.ico\n[B]\nico=/no/such.ico\n[C]\n");
    EXPECT_EQ(Tags[0].Ico, (dir.path() + "icons\\a.ico").toUtf8());
    EXPECT_EQ(Tags[1].Ico, QByteArray("/no/such.ico"));
    EXPECT_EQ(Tags[2].Ico, dir.path().toUtf8());
    EXPECT_EQ(form->CodeImages().size(), 3);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FormTest, MissingOrDamagedDefaultIconEndsTheCommandClearly)
{
    open(writeFile("a.txt", "x"));
    QFile::remove(dir.path("default.ico"));
    loadCodes("[A]\nbegin=<a>\nend=</a>\n");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(dir.path("default.ico"))) << messages[0].toStdString();
    EXPECT_TRUE(Child<TTagToolBar>(*form, "tbrTag")->Buttons().isEmpty());
    EXPECT_FALSE(Child<QAction>(*form, "btnAutoTag")->isEnabled());
    writeFile("default.ico", "not an icon");
    loadCodes("[A]\nbegin=<a>\nend=</a>\n");
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains("not valid")) << messages[1].toStdString();
}

// A list that stops on a bad colour leaves no button for an entry it does not hold.
TEST_F(FormTest, LoadEndingOnAnErrorLeavesNoStaleButtons)
{
    open(writeFile("a.txt", "x"));
    loadCodes(threeCodes);
    ASSERT_EQ(Child<TTagToolBar>(*form, "tbrTag")->Buttons().size(), 3);
    loadCodes("[A]\ncolor=00FF00\n[B]\ncolor=#00ff00\n[C]\n");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("is not a valid integer value")) << messages[0].toStdString();
    EXPECT_EQ(Tags.size(), 2);
    EXPECT_LE(Child<TTagToolBar>(*form, "tbrTag")->Buttons().size(), Tags.size());
    // The menu ends with a divider, Undo, Redo, Cut, Copy, Paste and Memo….
    EXPECT_LE(Child<QMenu>(*form, "PopMenu")->actions().size() - 7, Tags.size());
}

TEST_F(FormTest, EmptyCodeListCompletesWithAnEmptyPanel)
{
    open(writeFile("a.txt", "x"));
    loadCodes("; nothing here\n");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(Child<QWidget>(*form, "plTag")->isVisible());
    EXPECT_TRUE(Child<TTagToolBar>(*form, "tbrTag")->Buttons().isEmpty());
    EXPECT_EQ(Child<QMenu>(*form, "PopMenu")->actions().size(), 7); // the divider and the edit items only
    EXPECT_TRUE(Child<QAction>(*form, "btnAutoTag")->isEnabled());
}
