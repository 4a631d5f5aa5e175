/*
 * Starts text-changing commands from a scrolled view and checks that the text comes out right and
 * the view still lays out and paints. The parameterised test opens a long document in the window,
 * prepares what its command needs, scrolls, runs the command, then scrolls and paints once more.
 * Preparation has to come before the scroll, so that the command under test is the first thing to
 * meet the scrolled view. A second test drives a bare editor through replace, undo, redo and load
 * at two sizes and two scroll positions.
 */
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "Child.h"
#include "WindowFixture.h"
#include "editor/DocumentFiles.h"
#include "editor/RichEdit.h"

namespace {

// Where the view stands when the command starts.
enum class Scroll { Wheel, Middle, End };

// The commands that replace or recolour the whole text while the view is laid out
// lazily, each started from a scrolled view.
enum class Command { AutoCode, UndoAutoCode, RedoAutoCode, OpenText, OpenRichText, CodeList, CodeSelection };

struct ScrollCase {
    const char *name;
    Command command;
    Scroll scroll;
    QSize size;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScrollCase. A failing case is then reported by its name instead of as raw bytes.
void PrintTo(const ScrollCase &c, std::ostream *os) { *os << c.name; }

class ScrolledCommand : public WindowTest, public ::testing::WithParamInterface<ScrollCase> {
protected:
    // The fatal assertion at the end leaves this helper but not the calling test, so the caller
    // wraps the call in ASSERT_NO_FATAL_FAILURE.
    void scroll(Scroll where)
    {
        QScrollBar *bar = editor()->verticalScrollBar();
        switch (where) {
        case Scroll::Wheel:
            wheel(4);
            break;
        case Scroll::Middle:
            bar->setValue(bar->maximum() / 2);
            break;
        case Scroll::End:
            bar->setValue(bar->maximum());
            break;
        }
        QApplication::processEvents();
        ASSERT_GT(bar->value(), 0) << "the view did not scroll";
    }
};

TEST_P(ScrolledCommand, RunsAndShowsTheText)
{
    const ScrollCase &c = GetParam();
    form->resize(c.size);
    QApplication::processEvents();
    const QString doc = longDocument(30);
    form->OpenDocumentFile(doc);
    form->LoadCodeListFile(sampleCodeList());
    const QString opened = editor()->Text();
    // Guards the premise of the test: a short document would leave nothing to scroll.
    ASSERT_GT(opened.size(), 15000);
    if (c.command == Command::UndoAutoCode || c.command == Command::RedoAutoCode) {
        form->btnAutoTagClick();
        // Without a real change here, the undo and redo checks below would pass while proving
        // nothing.
        ASSERT_NE(editor()->Text(), opened);
    }
    const QString coded = editor()->Text();
    // A copy of the document as rich text, for opening one while scrolled.
    const QString rtf = dir.path("long.rtf");
    if (c.command == Command::OpenRichText) {
        ASSERT_TRUE(SaveDocument(*editor(), rtf, stRichText));
    }
    // The undo belongs before the scroll, so that the redo is what runs from the scrolled view.
    if (c.command == Command::RedoAutoCode) {
        editor()->Undo();
        ASSERT_EQ(editor()->Text(), opened);
    }
    ASSERT_NO_FATAL_FAILURE(scroll(c.scroll));
    // The image is dropped; the call is there so that the view has painted where it stands before
    // the command runs.
    paintedText();

    QString expected;
    switch (c.command) {
    case Command::AutoCode:
        form->btnAutoTagClick();
        EXPECT_TRUE(editor()->Text().contains("<prs>wonderful</prs>"));
        break;
    case Command::UndoAutoCode:
        editor()->Undo();
        EXPECT_EQ(editor()->Text(), opened);
        // Back where the run left the caret, not at the far end of the document.
        EXPECT_EQ(editor()->SelStart(), 0);
        EXPECT_EQ(editor()->verticalScrollBar()->value(), 0);
        break;
    case Command::RedoAutoCode:
        editor()->Redo();
        EXPECT_EQ(editor()->Text(), coded);
        EXPECT_EQ(editor()->SelStart(), 0);
        EXPECT_EQ(editor()->verticalScrollBar()->value(), 0);
        break;
    case Command::OpenText:
        form->OpenDocumentFile(doc);
        EXPECT_EQ(editor()->Text(), opened);
        break;
    case Command::OpenRichText:
        form->OpenDocumentFile(rtf);
        EXPECT_EQ(editor()->Text(), opened);
        break;
    case Command::CodeList:
        form->LoadCodeListFile(dir.path("codelist.ini"));
        EXPECT_EQ(editor()->Text(), opened);
        break;
    case Command::CodeSelection: {
        // A word in the middle of the view, coded by its button.
        const int at = editor()->cursorForPosition(editor()->viewport()->rect().center()).position();
        const int start = editor()->Index(at);
        editor()->Select(start, 3);
        const QString word = editor()->SelText();
        QTest::mouseClick(Child<TTagToolBar>(*form, "tbrTag")->Buttons().first(), Qt::LeftButton);
        // The 11 is the length of the tags, 5 for <prs> and 6 for </prs>, so a three-letter word
        // compares 14 characters.
        EXPECT_EQ(editor()->Text().mid(start, word.size() + 11), "<prs>" + word + "</prs>");
        break;
    }
    }
    // The view is laid out and paints after the command, wherever it stands.
    wheel(2);
    const QImage shot = paintedText();
    EXPECT_EQ(shot.size(), editor()->viewport()->size());
    EXPECT_GT(editor()->verticalScrollBar()->maximum(), 0);
}

const QSize wide(900, 650), narrow(420, 360);

// The last argument turns each case's name into the test's suffix, so names must be unique and
// hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Window, ScrolledCommand,
    ::testing::Values(ScrollCase{"AutoCodeAfterWheel", Command::AutoCode, Scroll::Wheel, wide},
                      ScrollCase{"AutoCodeAtEndNarrow", Command::AutoCode, Scroll::End, narrow},
                      ScrollCase{"UndoAutoCodeInMiddle", Command::UndoAutoCode, Scroll::Middle, wide},
                      ScrollCase{"RedoAutoCodeAfterWheel", Command::RedoAutoCode, Scroll::Wheel, narrow},
                      ScrollCase{"OpenTextAtEnd", Command::OpenText, Scroll::End, wide},
                      ScrollCase{"OpenRichTextAfterWheel", Command::OpenRichText, Scroll::Wheel, wide},
                      ScrollCase{"CodeListInMiddleNarrow", Command::CodeList, Scroll::Middle, narrow},
                      ScrollCase{"CodeSelectionAfterWheel", Command::CodeSelection, Scroll::Wheel, wide}),
    [](const ::testing::TestParamInfo<ScrollCase> &info) { return std::string(info.param.name); });

} // namespace

// The editor alone, scrolled, through every whole-text change it offers: each one
// changes the text while its layout is paused.
TEST(ScrolledEditor, ReplacesTheWholeTextAnywhere)
{
    const QString line = QStringLiteral("My mother found me a job in a factory near the river, the work was hard.\r\n");
    const QString text = line.repeated(400);
    QString coded = text;
    // Adds 11 characters to each of the 400 lines, so the coded text is 4400 characters longer and
    // may wrap differently.
    coded.replace("mother", "<fam>mother</fam>");
    for (QSize size : {QSize(700, 500), QSize(300, 240)}) {
        TRichEdit ed;
        ed.resize(size);
        ed.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
        ed.SetText(text);
        QScrollBar *bar = ed.verticalScrollBar();
        // Both positions are computed once, before the first replacement; setValue clamps them if
        // the range has shrunk since.
        for (int to : {bar->maximum() / 3, bar->maximum()}) {
            bar->setValue(to);
            QApplication::processEvents();
            ed.ReplaceAllText(coded);
            EXPECT_EQ(ed.Text(), coded);
            // Scrolls back before the next command, since the one before may have moved the view.
            bar->setValue(to);
            QApplication::processEvents();
            ed.Undo();
            EXPECT_EQ(ed.Text(), text);
            bar->setValue(to);
            QApplication::processEvents();
            ed.Redo();
            EXPECT_EQ(ed.Text(), coded);
            ed.Undo();
            bar->setValue(to);
            QApplication::processEvents();
            // The bytes are plain UTF-8 without any RTF header, and the check expects them to
            // arrive as ordinary text. The undo above makes this a change from the uncoded text.
            ed.LoadRichText(coded.toUtf8());
            EXPECT_EQ(ed.Text(), coded);
            ed.SetText(text);
            QApplication::processEvents();
            EXPECT_FALSE(ed.viewport()->grab().isNull());
        }
    }
}
