// The RTF writer on a table of small documents: the document written at once, to a
// device, and from a snapshot give the bytes kept in tests/data/rtf/writer (written
// by the writer that asked for every piece's place and format one by one).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <vector>

#include "TestSupport.h"
#include "formats/Rtf.h"
#include "platform/ColorRuns.h"
#include "platform/Memos.h"

namespace {

// A colouring that stays as it is given.
class FixedColoring : public TColorSource {
public:
    explicit FixedColoring(TColorRuns given) { runs = std::move(given); }
    void Scan(const QString &) override {}
    std::pair<int, int> Update(const QString &, int from, int, int) override { return {from, from}; }
};

QTextCharFormat colored(QColor c, double points = 0)
{
    QTextCharFormat f;
    f.setForeground(c);
    if (points > 0)
        f.setFontPointSize(points);
    return f;
}

struct Case {
    const char *name;
    std::function<void(QTextCursor &)> fill;
    TColorRuns coloring; // CR LF indexes; none: the document's own formats only
};

const std::vector<Case> &cases()
{
    static const std::vector<Case> all = {
        {"plain", [](QTextCursor &c) { c.insertText("one line {with} \\braces\\ and\ta tab"); }, {}},
        {"empty_paragraphs", [](QTextCursor &c) {
             c.insertText("first");
             c.insertBlock();
             c.insertBlock(QTextBlockFormat(), colored(QColor(0, 0, 200), 18));
             c.insertBlock();
             c.insertText("after two empty lines");
             c.insertBlock();
         }, {}},
        {"own_colours_and_styles", [](QTextCursor &c) {
             QTextCharFormat bold;
             bold.setFontWeight(QFont::Bold);
             bold.setFontFamilies({"DejaVu Serif"});
             QTextCharFormat italic;
             italic.setFontItalic(true);
             italic.setFontUnderline(true);
             italic.setFontStrikeOut(true);
             c.insertText("red ", colored(QColor(220, 0, 0)));
             c.insertText("bold serif ", bold);
             c.insertText("marked", italic);
             c.insertText(" back to plain");
             c.insertBlock(QTextBlockFormat(), bold);
             c.insertText("Font;name", bold);
         }, {}},
        {"chinese", [](QTextCursor &c) {
             c.insertText(QString::fromUtf8("受访者：我们在村里住了二十年。"));
             c.insertBlock();
             c.insertText(QString::fromUtf8("访谈员：\U0001F600 好的"), colored(QColor(0, 128, 0), 14));
         }, {}},
        {"colouring_with_marks", [](QTextCursor &c) {
             // "<a>" 3 .. "</a>" 13 in "It <a>was here</a> then." and over the break
             c.insertText("It <a>was here</a> then.");
             c.insertBlock();
             c.insertText(QString::fromUtf8("<b>跨行"));
             c.insertBlock();
             c.insertText(QString::fromUtf8("段落</b> end"));
         },
         {{3, 3, 0x0000FF, true}, {6, 8, 0x0000FF, false}, {14, 4, 0x0000FF, true},
          {26, 3, 0x00AA00, true}, {29, 6, 0x00AA00, false}, {35, 4, 0x00AA00, true}}},
        {"colouring_over_own_formats", [](QTextCursor &c) {
             c.insertText("plain ");
             c.insertText("own red <c>in red</c>", colored(QColor(200, 0, 0), 16));
             c.insertText(" tail");
         },
         {{14, 3, 0xFF0000, true}, {17, 6, 0xFF0000, false}, {23, 4, 0xFF0000, true}}},
        {"memos", [](QTextCursor &c) {
             c.insertText("A memo on these words and one on ");
             c.insertText(QString::fromUtf8("中文"), colored(QColor(0, 0, 255)));
             c.insertBlock();
             c.insertText("a second paragraph.");
             PutMemo(c, 2, 6, "about {the} memo", "Ana Ruiz", 0);
             PutMemo(c, 33, 40, QString::fromUtf8("跨段\r\nline two"), "", 0);
             PutDocumentMemo(*c.document(), "the whole interview");
         },
         {{33, 2, 0x00FF00, false}}},
    };
    return all;
}

QByteArray expected(const Case &c) { return ReadBytes(DataPath(QStringLiteral("rtf/writer/%1.rtf").arg(c.name))); }

void build(QTextDocument &doc, TColorOverlay &overlay, const Case &c)
{
    QTextCursor cursor(&doc);
    c.fill(cursor);
    if (!c.coloring.empty()) {
        overlay.source = std::make_unique<FixedColoring>(c.coloring);
        overlay.shown = true;
    }
}

TEST(RtfWriter, EveryPathWritesTheKnownBytes)
{
    for (const Case &c : cases()) {
        QTextDocument doc;
        TColorOverlay overlay(&doc);
        build(doc, overlay, c);
        const QByteArray want = expected(c);
        ASSERT_FALSE(want.isEmpty()) << c.name;
        EXPECT_EQ(WriteRtf(doc, &overlay), want) << c.name;
        QBuffer device;
        device.open(QIODevice::WriteOnly);
        ASSERT_TRUE(WriteRtf(doc, device, &overlay)) << c.name;
        EXPECT_EQ(device.data(), want) << c.name;
        TRtfSnapshotBuilder snapshot(doc, &overlay);
        EXPECT_EQ(WriteRtf(snapshot.Take()), want) << c.name;
    }
}

// A document far longer than the writer's buffer, with pieces longer than it too:
// the device gets the same bytes as a write into memory, and reading them back
// gives the text.
TEST(RtfWriter, LongPiecesGoOutInSlices)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    const QString chinese = QString::fromUtf8("访谈记录").repeated(100000); // about 3 MB of \uN?
    c.insertText(chinese);
    c.insertBlock();
    c.insertText(QStringLiteral("{x}").repeated(300000), colored(QColor(1, 2, 3)));
    const QByteArray whole = WriteRtf(doc);
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    int reports = 0;
    ASSERT_TRUE(WriteRtf(doc, device, nullptr, [&](qint64, qint64) { ++reports; }));
    EXPECT_EQ(device.data(), whole);
    EXPECT_GT(reports, 2);
    EXPECT_EQ(WriteRtf(TRtfSnapshotBuilder(doc).Take()), whole);
    QTextDocument back;
    ReadRtf(whole, back);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
}

} // namespace
