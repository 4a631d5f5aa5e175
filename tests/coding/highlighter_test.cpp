#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <random>

#include "TestSupport.h"
#include "coding/Coloring.h"
#include "coding/Highlighter.h"
#include "coding/ManualCoding.h"
#include "platform/Colors.h"
#include "editor/RichEdit.h"
#include "formats/Rtf.h"

// The editor shows the colouring without storing it in the document; what it
// shows, and what Save and the backup write, must be what formatting the
// document's characters would give.

namespace {

TTagArray codes()
{
    TTagArray tags(3);
    const char *tagsOf[][3] = {{"<a>", "</a>"}, {"<b>", "</b>"}, {"<c>", "</c>"}};
    for (int i = 0; i < 3; ++i) {
        tags[i].Name = "code";
        tags[i].BeginTag = tagsOf[i][0];
        tags[i].EndTag = tagsOf[i][1];
    }
    tags[0].Color = 0x0000FF;
    tags[1].Color = 0x00AA00;
    tags[2].Color = 0xFF0000;
    return tags;
}

const QString kDocument = QString::fromUtf8("x <a>one</a> y <A>two</A>\r\n"
                                            "<b>over <c>nested</b> line\r\nbreak</c> and 中文 <a>1<a>2</a>3</a>\r\n"
                                            "\r\nless < than\r\n");

// The document's text as it is now, read afresh.
QString freshText(const TRichEdit &ed)
{
    QString raw = ed.document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    return raw;
}

// The colouring done the way of a word processor: each code's matches, then the
// tag marks, formatted in the document's characters.
void formatCharacters(TRichEdit &ed, const TTagArray &tags)
{
    for (const TTagInfo &tag : tags) {
        TFontInfo f;
        f.Color = tag.Color;
        HighlightPattern(ed, QString::fromLatin1(tag.BeginTag + "(.*?)" + tag.EndTag), f, true, false);
    }
    TFontInfo mark;
    mark.Size = kTagMarkPoints;
    HighlightPattern(ed, QStringLiteral("<.*?>"), mark, true, false);
}

} // namespace

TEST(Highlighter, SavedRtfIsThatOfFormattedCharacters)
{
    TRichEdit shown, formatted;
    for (TRichEdit *ed : {&shown, &formatted})
        ed->SetText(kDocument);
    // A colour of the document's own under the colouring, as manual coding leaves.
    for (TRichEdit *ed : {&shown, &formatted}) {
        ed->Select(2, 10);
        ed->SetSelColor(0x808080);
    }
    HighlightTags(codes(), shown);
    formatCharacters(formatted, codes());
    const QByteArray expected = WriteRtf(*formatted.document(), formatted.Overlay());
    EXPECT_EQ(WriteRtf(*shown.document(), shown.Overlay()), expected);
    TRtfSnapshotBuilder snapshot(*shown.document(), shown.Overlay());
    EXPECT_EQ(WriteRtf(snapshot.Take()), expected);
    for (int i = 0; i < shown.TextLength(); ++i) {
        const QTextCharFormat a = shown.EffectiveFormat(i), b = formatted.EffectiveFormat(i);
        EXPECT_EQ(a.foreground().color(), b.foreground().color()) << i;
        EXPECT_EQ(a.fontPointSize(), b.fontPointSize()) << i;
    }
    // The colouring is not in the document.
    QTextCursor c(shown.document());
    c.setPosition(shown.DocPos(2) + 1);
    EXPECT_NE(c.charFormat().fontPointSize(), kTagMarkPoints);
}

TEST(Highlighter, ParagraphsGetTheirColoringWhenLaidOut)
{
    TRichEdit ed;
    ed.resize(400, 300);
    ed.SetText(kDocument);
    HighlightTags(codes(), ed);
    const QTextBlock first = ed.document()->firstBlock();
    ed.document()->documentLayout()->blockBoundingRect(first);
    const QList<QTextLayout::FormatRange> formats = first.layout()->formats();
    ASSERT_FALSE(formats.isEmpty());
    EXPECT_EQ(formats[0].start, 2);
    EXPECT_EQ(formats[0].length, 3);
    EXPECT_EQ(formats[0].format.fontPointSize(), kTagMarkPoints);
    EXPECT_EQ(formats[0].format.foreground().color(), ColorFromNumber(0x0000FF));
}

// Typing, breaking lines, deleting, pasting and undoing in a coloured document:
// the text the editor keeps and its colouring stay those of a fresh reading.
TEST(Highlighter, EditsKeepTextAndColoringUpToDate)
{
    TRichEdit ed;
    ed.resize(400, 300);
    ed.SetText(kDocument + kDocument);
    HighlightTags(codes(), ed);
    const QStringList pieces = {"<a>", "</a>", "<b>", "</c>", "<", ">", "\n", "word", "中"};
    std::mt19937 random(3);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int step = 0; step < 150; ++step) {
        const int kind = pick(5);
        if (kind == 4 && ed.CanUndo()) {
            ed.Undo();
        } else {
            const int at = pick(ed.TextLength() + 1);
            ed.Select(at, kind == 3 ? pick(8) : 0);
            if (kind == 3 && ed.SelLength() > 0) {
                QTextCursor c = ed.textCursor();
                c.removeSelectedText();
            } else {
                ed.SetSelText(pieces[pick(int(pieces.size()))]);
            }
        }
        ASSERT_EQ(ed.Text(), freshText(ed)) << "step " << step;
        ASSERT_NE(ed.Coloring(), nullptr);
        ASSERT_EQ(*ed.Coloring(), ComputeColoring(ed.Text(), codes()).runs) << "step " << step;
    }
}

TEST(Highlighter, WholeNewTextIsPlainUntilColoredAndUndoColorsAgain)
{
    TRichEdit ed;
    ed.SetText("<a>one</a>\r\n");
    HighlightTags(codes(), ed);
    ed.ReplaceAllText("<a>one</a> <b>two</b>\r\n");
    EXPECT_EQ(ed.Coloring(), nullptr);
    EXPECT_NE(ed.EffectiveFormat(0).fontPointSize(), kTagMarkPoints);
    ed.Undo();
    ASSERT_NE(ed.Coloring(), nullptr);
    EXPECT_EQ(ed.EffectiveFormat(0).fontPointSize(), kTagMarkPoints);
    ed.Redo();
    EXPECT_EQ(ed.Text(), "<a>one</a> <b>two</b>\r\n");
    EXPECT_EQ(NumberFromColor(ed.EffectiveFormat(12).foreground().color()), 0x00AA00);
    // Loading forgets it.
    ed.SetText("<a>x</a>");
    EXPECT_EQ(ed.Coloring(), nullptr);
}

// Giving a paragraph its colouring is no change of the document: the next edit
// is reported as itself, so the backup's copy is not taken again from the start.
TEST(Highlighter, LayingOutTheColoringIsNoChange)
{
    TRichEdit ed;
    ed.resize(400, 300);
    ed.SetText(kDocument);
    HighlightTags(codes(), ed);
    for (QTextBlock b = ed.document()->firstBlock(); b.isValid(); b = b.next())
        ed.document()->documentLayout()->blockBoundingRect(b);
    std::vector<int> changedAt;
    QObject::connect(ed.document(), &QTextDocument::contentsChange,
                     [&](int position, int, int) { changedAt.push_back(position); });
    const int end = ed.TextLength();
    ed.Select(end, 0);
    ed.SetSelText("z");
    ASSERT_FALSE(changedAt.empty());
    EXPECT_EQ(changedAt.front(), ed.DocPos(end));
}

// On a dark palette a code's colour is shown lighter in its own hue, readable on
// the dark base; what the document holds and Save writes stays the code's colour.
TEST(Highlighter, DarkPaletteShowsCodeColorsReadably)
{
    TRichEdit ed;
    ed.resize(400, 300);
    ed.SetText(kDocument);
    QPalette dark = ed.palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    ed.setPalette(dark);
    TTagArray tags = codes();
    tags[0].Color = 0x800000; // dark blue: 1.3:1 on the dark base
    HighlightTags(tags, ed);
    const QTextBlock first = ed.document()->firstBlock();
    ed.document()->documentLayout()->blockBoundingRect(first);
    // The code's range comes after the one for uncoded text, and wins over it.
    QColor shown;
    for (const QTextLayout::FormatRange &r : first.layout()->formats())
        if (r.start <= 2 && 2 < r.start + r.length)
            shown = r.format.foreground().color();
    const QColor code = ColorFromNumber(0x800000);
    EXPECT_NEAR(shown.hslHueF(), code.hslHueF(), 0.02);
    EXPECT_GT(shown.lightnessF(), code.lightnessF() + 0.2);
    EXPECT_EQ(ed.EffectiveFormat(2).foreground().color(), code);
    EXPECT_TRUE(WriteRtf(*ed.document(), ed.Overlay()).contains("\\red0\\green0\\blue128;"));
}
