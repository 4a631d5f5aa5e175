#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <functional>
#include <memory>

#include "TestSupport.h"
#include "platform/CodePage.h"
#include "platform/ColorRuns.h"
#include "editor/EditorMemos.h"
#include "editor/RichEdit.h"
#include "formats/TextFile.h"
#include "platform/Memos.h"

namespace {

const int kRed = 0x0000ff;
const int kBlue = 0xff0000;

struct RichEditTest : ::testing::Test {
    TRichEdit ed;
    int changes = 0;
    RichEditTest()
    {
        QObject::connect(&ed, &TRichEdit::Changed, [this] { ++changes; });
    }
    // Format of the character at a CR LF index, as shown.
    QTextCharFormat formatAt(int index) { return ed.EffectiveFormat(index); }
    int colorAt(int index) { return NumberFromColor(formatAt(index).foreground().color()); }
    void key(int k, Qt::KeyboardModifiers mods, const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(&ed, &press);
    }
};

} // namespace

TEST_F(RichEditTest, IndexesCountEveryBreakAsCrLf)
{
    const QString text = QString::fromUtf8("ab\r\n中文\u00a0x\r\n\r\nz");
    ed.SetText(text);
    EXPECT_EQ(ed.Text(), text); // non-breaking space kept as it is
    ASSERT_EQ(ed.TextLength(), text.size());

    // Document: "ab" 0-1, break 2, "中文\u00a0x" 3-6, break 7, break 8, "z" 9.
    struct { int index, docPos; } cases[] = {
        {0, 0}, {2, 2}, {3, 3}, {4, 3}, {5, 4}, {8, 7}, {9, 8}, {10, 8}, {11, 9}, {12, 9},
        {13, 10}, {-7, 0}, {1000, 10},
    };
    for (auto c : cases)
        EXPECT_EQ(ed.DocPos(c.index), c.docPos) << "index " << c.index;

    for (int p = 0; p <= 10; ++p)
        EXPECT_EQ(ed.DocPos(ed.Index(p)), p) << "doc position " << p;
    EXPECT_EQ(ed.Index(3), 4);
    EXPECT_EQ(ed.Index(-1), 0);
    EXPECT_EQ(ed.Index(99), text.size());

    // Lines of very different lengths: every index against a count over the text.
    QString uneven = "\r\n\r\n";
    for (int n : {1, 40, 0, 0, 3, 200, 0, 7, 1, 0})
        uneven += QString(n, 'x') + "\r\n";
    ed.SetText(uneven + "end");
    const QString t = ed.Text();
    int docPos = 0; // a CR is the break's one position; its LF is the next line's start
    for (int i = 0; i <= t.size(); ++i) {
        const bool lf = i > 0 && t[i - 1] == '\r';
        if (lf)
            ++docPos;
        ASSERT_EQ(ed.DocPos(i), docPos) << "index " << i;
        if (!lf) {
            ASSERT_EQ(ed.Index(docPos), i) << "doc position " << docPos;
            if (i < t.size() && t[i] != '\r')
                ++docPos;
        }
    }
}

TEST_F(RichEditTest, SelectionRoundTrips)
{
    ed.SetText(QString::fromUtf8("ab\r\n中文\r\nend"));
    struct { int start, length, selStart, selLength; const char *text; } cases[] = {
        {4, 2, 4, 2, "中文"},
        {1, 4, 1, 4, "b\r\n中"},
        {3, 2, 4, 1, "中"},      // starts between CR and LF: next line's start
        {0, 2, 0, 2, "ab"},
        {8, 99, 8, 3, "end"},    // length clamped at the end
        {50, 5, 11, 0, ""},      // beyond the end
        {-3, 2, 0, 2, "ab"},
        {2, -4, 2, 0, ""},
    };
    for (auto c : cases) {
        ed.Select(c.start, c.length);
        EXPECT_EQ(ed.SelStart(), c.selStart) << c.start << "," << c.length;
        EXPECT_EQ(ed.SelLength(), c.selLength) << c.start << "," << c.length;
        EXPECT_EQ(ed.SelText(), QString::fromUtf8(c.text)) << c.start << "," << c.length;
    }
    ed.Select(0, ed.TextLength());
    EXPECT_EQ(ed.SelText(), ed.Text());
    ed.SetSelStart(6);
    ed.SetSelLength(5);
    EXPECT_EQ(ed.SelText(), QString::fromUtf8("\r\nend"));
}

TEST_F(RichEditTest, SetSelTextBreaksLinesAndLeavesCaretAfterIt)
{
    ed.SetText("ab\r\ncd");
    ed.Select(1, 4); // "b\r\nc"
    const QString inserted = "<n>" + ed.SelText() + "</n>";
    ed.SetSelText(inserted);
    EXPECT_EQ(ed.Text(), "a<n>b\r\nc</n>d");
    EXPECT_EQ(ed.SelStart(), 1 + inserted.size());
    EXPECT_EQ(ed.SelLength(), 0);
    // Selecting back by the inserted length gives exactly the inserted text.
    ed.Select(ed.SelStart() - inserted.size(), inserted.size());
    EXPECT_EQ(ed.SelText(), inserted);

    // Lone CR, lone LF and CR LF all become one break each.
    ed.SetSelStart(0);
    ed.SetSelText("x\ry\nz\r\n");
    EXPECT_EQ(ed.Text(), "x\r\ny\r\nz\r\na<n>b\r\nc</n>d");
    EXPECT_EQ(ed.SelStart(), 9);
}

TEST_F(RichEditTest, SetSelTextTakesTheFormatOfTheInsertionPoint)
{
    ed.SetText("abcd");
    ed.Select(1, 1);
    ed.SetSelColor(kRed);
    // A replaced selection passes on its first character's format...
    ed.Select(1, 3);
    ed.SetSelText("XY");
    EXPECT_EQ(ed.Text(), "aXY");
    EXPECT_EQ(colorAt(1), kRed);
    EXPECT_EQ(colorAt(2), kRed);
    // ...a caret the format of the character before it.
    ed.SetSelStart(1);
    ed.SetSelText("Z");
    EXPECT_NE(colorAt(1), kRed);
}

TEST_F(RichEditTest, FormattingRaisesNoChangeAndAddsNoUndoStep)
{
    ed.SetText("hello world");
    changes = 0;

    ed.Select(0, 5);
    ed.SetSelColor(kBlue);
    ed.SetSelStyle(fsBold | fsItalic);
    ed.SetSelStyle(fsUnderline); // exactly this set: bold and italic go
    ed.SetSelSize(9);
    ed.SetSelFontName("Liberation Serif");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(ed.Text(), "hello world");

    const QTextCharFormat f = formatAt(0);
    EXPECT_EQ(NumberFromColor(f.foreground().color()), kBlue);
    EXPECT_FALSE(f.font().bold());
    EXPECT_FALSE(f.fontItalic());
    EXPECT_TRUE(f.fontUnderline());
    EXPECT_EQ(f.fontPointSize(), 9);
    EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{"Liberation Serif"});
    EXPECT_NE(colorAt(6), kBlue);

    // Coding (replace, then colour) undoes as one step, colour included.
    ed.Select(6, 5);
    ed.SetSelText("<n>world</n>");
    ed.Select(6, 12);
    ed.SetSelColor(kRed);
    ed.document()->undo();
    EXPECT_EQ(ed.Text(), "hello world");
    EXPECT_NE(colorAt(6), kRed);
    EXPECT_EQ(colorAt(0), kBlue);
    // A new whole text, like a loaded one, starts with nothing to undo, and
    // formatting it records nothing.
    EXPECT_FALSE(ed.document()->isUndoAvailable());
    ed.Clear();
    ed.AppendLines({"one", "two"});
    ed.Select(0, 3);
    ed.SetSelColor(kRed);
    EXPECT_FALSE(ed.document()->isUndoAvailable());
}

TEST_F(RichEditTest, ReplaceAllTextIsOneStepThatUndoesWithItsFormats)
{
    ed.SetText("one two");
    ed.Select(4, 3);
    ed.SetSelText("<n>two</n>");
    ed.Select(4, 10);
    ed.SetSelColor(kRed);
    ed.ReplaceAllText("one <n>two</n>"); // the same text: no step
    ed.ReplaceAllText("new\r\ntext");
    EXPECT_EQ(ed.Text(), "new\r\ntext");
    EXPECT_NE(colorAt(0), kRed); // plain text in the default format
    ed.Select(0, 3);
    ed.SetSelColor(kBlue); // joins the replacement's step

    changes = 0;
    ed.Undo();
    EXPECT_EQ(ed.Text(), "one <n>two</n>");
    EXPECT_EQ(colorAt(5), kRed);
    EXPECT_EQ(changes, 1);
    ed.Redo();
    EXPECT_EQ(ed.Text(), "new\r\ntext");
    EXPECT_EQ(colorAt(0), kBlue);
    EXPECT_EQ(changes, 2);
    ed.Undo();
    ed.Undo();
    EXPECT_EQ(ed.Text(), "one two");
    EXPECT_FALSE(ed.CanUndo());
    ed.Redo();
    ed.Redo();
    EXPECT_EQ(ed.Text(), "new\r\ntext");
    EXPECT_FALSE(ed.CanRedo());
    ed.ClearUndo();
    EXPECT_FALSE(ed.CanUndo());
}

TEST_F(RichEditTest, FormatBatchShowsTheLastSelectionAtItsEnd)
{
    ed.SetText("aa bb cc");
    {
        TFormatBatch batch(ed);
        for (int start : {0, 3, 6}) {
            ed.Select(start, 2);
            EXPECT_EQ(ed.SelStart(), start);
            EXPECT_EQ(ed.SelText(), QString("aa bb cc").mid(start, 2));
            ed.SetSelColor(kRed);
        }
        EXPECT_EQ(ed.textCursor().selectionStart(), 0); // the view is left alone meanwhile
    }
    EXPECT_EQ(ed.textCursor().selectionStart(), 6);
    EXPECT_EQ(ed.SelLength(), 2);
    for (int i : {0, 1, 3, 4, 6, 7})
        EXPECT_EQ(colorAt(i), kRed) << i;
    EXPECT_NE(colorAt(2), kRed);
    EXPECT_EQ(changes, 1); // the SetText only
}

TEST_F(RichEditTest, ChangedOnEveryEditOfTheText)
{
    ed.SetText("abc");
    EXPECT_EQ(changes, 1);
    ed.SetText("abc"); // same text: nothing happens
    EXPECT_EQ(changes, 1);

    ed.SetSelStart(3);
    key(Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(ed.Text(), "abcx");

    // Shift+Enter gives a plain paragraph break, never a line separator.
    key(Qt::Key_Return, Qt::ShiftModifier, "\r");
    EXPECT_EQ(ed.Text(), "abcx\r\n");
    EXPECT_FALSE(ed.document()->toRawText().contains(QChar::LineSeparator));

    key(Qt::Key_Backspace, Qt::NoModifier, QString());
    EXPECT_EQ(ed.Text(), "abcx");
    const int beforeSetSel = changes;
    ed.Select(0, 1);
    ed.SetSelText("A");
    EXPECT_EQ(changes, beforeSetSel + 1);
    EXPECT_EQ(ed.Text(), "Abcx");

    ed.AppendLines({"more"});
    EXPECT_EQ(changes, beforeSetSel + 2);
}

TEST_F(RichEditTest, PasteTakesPlainTextOnly)
{
    ed.SetText("ab");
    ed.Select(0, 1);
    ed.SetSelColor(kRed);
    ed.SetSelStart(1);
    auto *mime = new QMimeData; // the clipboard takes ownership
    mime->setHtml("<b style='color:#00ff00'>X</b><br>Y");
    mime->setText("X\nY");
    QApplication::clipboard()->setMimeData(mime);
    changes = 0;
    ed.paste();
    EXPECT_EQ(ed.Text(), "aX\r\nYb");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(colorAt(1), kRed); // the format at the caret, not the pasted one
    EXPECT_FALSE(formatAt(1).font().bold());
}

TEST_F(RichEditTest, FindText)
{
    const QString text = QString::fromUtf8("The cat concatenates; CAT_x, cat.\r\n我们说中文吧 Übel übel_");
    ed.SetText(text);
    const int len = text.size();
    const int line2 = text.indexOf(QChar('\n')) + 1;
    struct { const char *what; int start, length; bool matchCase, wholeWord; int expected; } cases[] = {
        {"cat", 0, len, false, true, 4},
        {"cat", 5, len - 5, false, true, 29},          // not inside a word, not before "_"
        {"cat", 5, len - 5, false, false, 11},
        {"CAT", 0, len, true, false, 22},
        {"CAT", 0, len, false, true, 4},
        {"cat", 0, 6, false, false, -1},               // the match must end inside the range
        {"cat", 0, 7, false, false, 4},
        {"cat", 30, len, false, false, -1},            // length beyond the end is clamped
        {"cat", len + 5, 10, false, false, -1},
        {"", 0, len, false, false, -1},
        {"中文", 0, len, false, true, line2 + 3},      // ideographs stand alone as words
        {"文吧", 0, len, true, true, line2 + 4},
        {"übel", 0, len, false, true, line2 + 7},     // Unicode case folding
        {"übel", line2 + 8, len, true, true, -1},      // "übel_" is one word
        {"übel", line2 + 8, len, true, false, line2 + 12},
        {".\r\n我", 0, len, true, true, 32},           // across the line break
    };
    for (auto c : cases) {
        const QString what = QString::fromUtf8(c.what);
        EXPECT_EQ(ed.FindText(what, c.start, c.length, c.matchCase, c.wholeWord), c.expected)
            << c.what << " from " << c.start;
    }
    const int pos = ed.FindText(QString::fromUtf8("中文"), 0, len, false, true);
    ed.Select(pos, 2);
    EXPECT_EQ(ed.SelText(), QString::fromUtf8("中文"));
}

// Appended lines each end with a break, so a text file survives opening and
// saving unchanged, a trailing empty line included.
TEST_F(RichEditTest, AppendLinesAndTextFileRoundTrip)
{
    ed.AppendLines({"a", "b"});
    EXPECT_EQ(ed.Text(), "a\r\nb\r\n");
    EXPECT_EQ(ed.LinesText(), "a\r\nb\r\n");
    EXPECT_FALSE(ed.document()->isUndoAvailable()); // loading is no edit to undo

    for (const QByteArray &file : {QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0\r\0\n\0", 14),
                                   QByteArray("\xFF\xFE" "a\0\r\0\n\0\r\0\n\0", 12)}) {
        ed.Clear();
        ed.AppendLines(SplitLines(DecodeTextFile(file)));
        const QByteArray saved = EncodeUnicodeLines(SplitLines(ed.Text()));
        EXPECT_EQ(saved, file);
        ed.Clear();
        ed.AppendLines(SplitLines(DecodeTextFile(saved)));
        EXPECT_EQ(EncodeUnicodeLines(SplitLines(ed.Text())), file);
    }

    ed.SetText("x");
    ed.AppendLines({"y"});
    EXPECT_EQ(ed.Text(), "x\r\ny\r\n");
    ed.SetText("p\r\nq");
    EXPECT_EQ(ed.LinesText(), "p\r\nq\r\n");
    ed.Clear();
    EXPECT_EQ(ed.Text(), "");
    EXPECT_EQ(ed.LinesText(), "");
}

// The text kept from loading is the document's own: every break the document makes
// a paragraph of (a line separator, a lone CR, a frame mark) is a CR LF in it.
TEST_F(RichEditTest, LoadedTextIsTheDocumentsText)
{
    const QString line = QString::fromUtf8("a\u2028b\rc\u00a0d\ufdd0e\tf");
    ed.AppendLines({line, QString(), QString::fromUtf8("访谈")});
    QString fromDocument;
    for (QChar c : ed.document()->toRawText())
        fromDocument += c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1
                            ? QStringLiteral("\r\n")
                            : QString(c);
    EXPECT_EQ(ed.Text(), fromDocument);
    EXPECT_EQ(ed.TextLength(), fromDocument.size());
    EXPECT_EQ(ed.Text(), QString::fromUtf8("a\r\nb\r\nc\u00a0d\r\ne\tf\r\n\r\n访谈\r\n"));
}

TEST_F(RichEditTest, NewTextTakesTheDefaultColor)
{
    ed.SetDefaultTextColor(kBlue);
    ed.AppendLines({"one"});
    EXPECT_EQ(colorAt(0), kBlue);
    ed.Clear();
    ed.SetDefaultTextColor(0);
    ed.SetText("two");
    EXPECT_EQ(colorAt(0), 0);
    EXPECT_EQ(formatAt(0).fontPointSize(), 14);
}

TEST_F(RichEditTest, LoadRichTextReplacesContentWithoutUndo)
{
    SetAnsiCodeSet("UTF-8");
    ed.SetText("old");
    changes = 0;
    ed.LoadRichText(QString::fromUtf8("one\r\ntwo\u2028three").toUtf8());
    SetAnsiCodeSet(QByteArray());
    EXPECT_EQ(ed.Text(), "one\r\ntwo\r\nthree");
    EXPECT_GE(changes, 1);
    EXPECT_FALSE(ed.document()->isUndoAvailable());
    EXPECT_EQ(ed.SelStart(), 0);
}

// What the editor reports after taking a whole text, known without an editor.
TEST(RichEditNormalizedText, MatchesWhatTheEditorReports)
{
    TRichEdit e;
    for (const QString &s : {QString("plain"), QString("a\r\nb"), QString("a\rb\nc\r\n"), QString("a\r[\n]b"),
                             QString("x") + QChar(0x2028) + "y" + QChar(0x2029) + "z", QString("\n\n")}) {
        e.SetText(s);
        EXPECT_EQ(TRichEdit::NormalizedText(s), e.Text()) << s.toStdString();
        EXPECT_EQ(TRichEdit::NormalizedBetween(s, 0, s.size()), s == e.Text()) << s.toStdString();
    }
}

// A stretch is judged with the characters beside it, which it does not include.
TEST(RichEditNormalizedText, StretchesAreJudgedWithTheirNeighbours)
{
    const QString s = QString("a\r\nb\rc\nd") + QChar(0x2028);
    const struct {
        qsizetype from, to;
        bool normal;
    } cases[] = {{0, 4, true}, {2, 3, true}, {1, 2, true}, {4, 5, false}, {5, 6, true},
                 {6, 7, false}, {7, 8, true}, {8, 9, false}, {-1, 2, true}, {7, 99, false}};
    for (const auto &c : cases)
        EXPECT_EQ(TRichEdit::NormalizedBetween(s, c.from, c.to), c.normal) << c.from << ".." << c.to;
}

namespace {

// Colours the first two characters, whatever the edit: the edits then go the way
// of a coloured document's.
struct FirstTwoRed : TColorSource {
    FirstTwoRed() { runs = {{0, 2, kRed, false}}; }
    void Scan(const QString &) override {}
    std::pair<int, int> Update(const QString &, int from, int, int added) override { return {from, from + added}; }
};

} // namespace

// The marks are laid over each paragraph with its colouring, from its own formats,
// and follow every edit at once: typing, undo, memos added and deleted.
TEST(RichEditMemoMarks, FollowEveryEditOfTheirParagraphs)
{
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::DotLine);
    for (const bool colored : {false, true}) {
        SCOPED_TRACE(colored ? "coloured" : "plain");
        TRichEdit ed;
        ed.SetMemoMark(mark);
        ed.SetText("we moved to the city\r\nlast year");
        if (colored)
            ed.SetColoring(std::make_unique<FirstTwoRed>());
        int moved = 0;
        struct Step {
            const char *what;
            std::function<void()> act;
            QStringList marked;
        };
        const std::vector<Step> steps = {
            {"added", [&] { moved = AddMemo(ed, 3, 5, "m"); }, {"moved"}},
            {"typed inside",
             [&] {
                 ed.Select(5, 0);
                 QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
                 QApplication::sendEvent(&ed, &press);
             },
             {"moxved"}},
            {"typing undone", [&] { ed.Undo(); }, {"moved"}},
            {"across a break", [&] { AddMemo(ed, 16, 10, "c"); }, {"moved", "city", "last"}},
            {"a neighbour joins", [&] { AddMemo(ed, 8, 3, "n"); }, {"moved to", "city", "last"}},
            {"deleted", [&] { DeleteMemo(*ed.document(), moved); }, {" to", "city", "last"}},
            {"deleting undone", [&] { ed.Undo(); }, {"moved to", "city", "last"}},
            {"new text", [&] { ed.SetText("other words"); }, {}},
        };
        for (const Step &step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            EXPECT_EQ(MarkedText(*ed.document()), step.marked);
            // The colouring stays beside the marks (a new text drops it).
            const QList<QTextLayout::FormatRange> shown = ed.document()->begin().layout()->formats();
            const bool red = !shown.isEmpty() && shown[0].start == 0 &&
                             NumberFromColor(shown[0].format.foreground().color()) == kRed;
            EXPECT_EQ(red, colored && ed.Coloring());
        }
    }
}
