/*
 * Checks the search for coded segments against two other ways of finding them: ComputeStatInfo for
 * the counts and the pattern engine, through byPatternEngine, for the places. TSegmentIndex reads
 * a text with Reset and then follows edits with Update, so the random edit test compares it with a
 * second index that was freshly Reset on the edited text. The places helper reduces both sides to
 * plain values that can be compared and printed. The rest tests the line table, the sentence
 * around a segment, and the HTML and CSV made from quotes.
 */
#include <gtest/gtest.h>

#include <random>

#include "TestSupport.h"
#include "patterns/RegExpr.h"
#include "platform/Strings.h"
#include "platform/Errors.h"
#include "stats/SegmentExport.h"
#include "stats/Segments.h"
#include "stats/Statistics.h"

namespace {

TTagInfo code(const char *name, const char *begin, const char *end)
{
    TTagInfo t;
    t.Name = name;
    t.BeginTag = begin;
    t.EndTag = end;
    t.ColorHex = "FF8000";
    return t;
}

// The codes of the fixtures: XML-like tags, a begin tag with parentheses, tags that
// are pattern text, a separator and one code whose tags form no valid pattern.
TTagArray codeList()
{
    // Positions matter: Work is 0, the separator 2, Paren 3, Either 4 and Broken last. Other tests
    // rely on them, through the code number in a segment or by removing entries by position.
    TTagArray tags = {code("Work", "<work>", "</work>"), code("Family", "<fam>", "</fam>"),
                      code("-", "", ""),
                      code("Paren", "(p)", "(/p)"), // end tag: a group, matches "/p"
                      code("Either", "<e>", "</e>|</E>"), code("Loop", "<l>", "</l>"),
                      code("Broken", "<b>", "</b)")};
    // A fresh record, so that the separator carries its name and not the colour that code() sets.
    tags[2] = TTagInfo();
    tags[2].Name = "-";
    return tags;
}

QString u8(const char *s) { return QString::fromUtf8(s); }

// English and Chinese interview text with nested, crossing, self-nested, blank and
// unclosed segments and segments over line breaks.
QString document()
{
    return u8("Interviewer: How did you start?\r\n"
              "<work>I started at the mill <fam>with my father</fam> in 1970.</work>\r\n"
              "<fam>We were <work>poor</fam> but proud</work>.\r\n"
              "<work> <work>twice</work> nested</work> and <l>  \r\n </l> blank.\r\n"
              "(p)bracketed /p and (p)again(/p)\r\n"
              "<e>one</e> <e>two</E> <e>three</e>\r\n"
              "\xE9\x87\x87\xE8\xAE\xBF\xE8\x80\x85\xEF\xBC\x9A<work>\xE6\x88\x91\xE5\x9C\xA8\xE5\xB7\xA5\xE5\x8E\x82"
              "\xE5\xB7\xA5\xE4\xBD\x9C</work>\xE3\x80\x82<fam>\xE5\xAE\xB6\xE9\x87\x8C\r\n"
              "\xE4\xBA\xBA\xE5\xBE\x88\xE5\xA4\x9A</fam>\xEF\xBC\x81<work>\xE6\x9C\xAA\xE5\xAE\x8C");
}

// start and length cover the whole match with its tags, textStart and textLength the trimmed text
// between them. Id, line and column are left out, because the pattern engine gives none of them
// and the Ids need not agree between two indexes.
struct Place {
    int code, start, length, textStart, textLength;
    QString text;
    bool operator==(const Place &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Place &p)
{
    return os << "{code " << p.code << " at " << p.start << "+" << p.length << " text " << p.textStart << "+"
              << p.textLength << " \"" << p.text.toStdString() << "\"}";
}

std::vector<Place> places(const TSegmentList &segments)
{
    std::vector<Place> out;
    for (const TSegment &s : segments)
        out.push_back({s.Code, s.Start, s.Length, s.TextStart, s.TextLength, s.Text.toString()});
    return out;
}

// What the pattern engine finds with the pattern Statistics uses, by place.
std::vector<Place> byPatternEngine(const QString &text, const TTagArray &tags)
{
    std::vector<Place> out;
    for (int i = 0; i < int(tags.size()); ++i) {
        if (IsSeparator(tags[i]))
            continue;
        try {
            TRegExpr re(SegmentPattern(tags[i]));
            if (!re.Exec(text))
                continue;
            do {
                // Group 1 is the text between the tags. TrimRange narrows b and e to leave out the
                // blanks at both ends; when nothing remains, the segment is dropped, as with the
                // blank Loop segment of document().
                qsizetype b = re.MatchPos(1), e = b + re.MatchLen(1);
                TrimRange(text, b, e);
                if (e > b)
                    out.push_back({i, re.MatchPos(0), re.MatchLen(0), int(b), int(e - b), text.mid(b, e - b)});
            } while (re.ExecNext());
        } catch (const ERegExpr &) {
        }
    }
    // Matches were gathered code by code. The stable sort puts them in text order and keeps code
    // list order where two start at the same place; a plain sort could swap those and fail the
    // comparison.
    std::stable_sort(out.begin(), out.end(), [](const Place &a, const Place &b) { return a.start < b.start; });
    return out;
}

} // namespace

TEST(Segments, CountsAreThoseOfStatistics)
{
    const TTagArray tags = codeList();
    // In the repeated text, the unclosed last segment of one copy ends at the first end tag of the
    // next copy, and the added tags close the last one.
    const QString texts[] = {document(), document().repeated(3) + u8("</work></fam>")};
    for (const QString &text : texts) {
        TSegmentIndex index;
        index.Reset(text, tags);
        for (int i = 0; i < int(tags.size()); ++i) {
            if (IsSeparator(tags[i]))
                continue;
            // ComputeStatInfo throws for the bad pattern, while the index records an error for
            // that code, counts 0 and goes on with the others.
            if (tags[i].Name == "Broken") {
                EXPECT_THROW(ComputeStatInfo(tags[i], text), ERegExpr);
                EXPECT_EQ(index.Count(i), 0);
                EXPECT_FALSE(index.CodeError(i).isEmpty());
                continue;
            }
            EXPECT_EQ(index.Count(i), ComputeStatInfo(tags[i], text).SegmentCount) << tags[i].Name.constData();
            EXPECT_TRUE(index.CodeError(i).isEmpty());
        }
        EXPECT_EQ(places(index.Segments()), byPatternEngine(text, tags));
    }
}

TEST(Segments, PlacesLinesAndNesting)
{
    const TTagArray tags = codeList();
    const QString text = document();
    const TSegmentList segments = ExtractAllSegments(text, tags);
    ASSERT_GE(segments.size(), 4u);
    // The outer segment comes first; the inner one inside it; a crossing one
    // holds the other code's begin tag.
    EXPECT_EQ(segments[0].Code, 0);
    EXPECT_EQ(segments[0].Text, u8("I started at the mill <fam>with my father</fam> in 1970."));
    // Line and Column are those of the trimmed text, not of the tag, and count from 1: the begin
    // tag takes 6 characters, so the text is at column 7.
    EXPECT_EQ(segments[0].Line, 2);
    EXPECT_EQ(segments[0].Column, 7);
    EXPECT_EQ(text.mid(segments[0].Start, segments[0].Length),
              u8("<work>I started at the mill <fam>with my father</fam> in 1970.</work>"));
    EXPECT_EQ(segments[1].Text, u8("with my father"));
    EXPECT_EQ(segments[2].Text, u8("We were <work>poor"));
    EXPECT_EQ(segments[3].Text, u8("poor</fam> but proud"));
    EXPECT_EQ(segments[2].Line, 3);
    EXPECT_EQ(segments[2].Column, 6);
    // Self-nesting ends at the first end tag; the Chinese segment over a line break
    // keeps its break.
    const auto find = [&](const QString &t) {
        return std::find_if(segments.begin(), segments.end(), [&](const TSegment &s) { return s.Text == t; });
    };
    // The search runs from the outer begin tag to the nearest end tag, so the inner begin tag
    // becomes part of the text and starts no segment of its own.
    EXPECT_NE(find(u8("<work>twice")), segments.end());
    const auto chinese = find(u8("\xE5\xAE\xB6\xE9\x87\x8C\r\n\xE4\xBA\xBA\xE5\xBE\x88\xE5\xA4\x9A"));
    ASSERT_NE(chinese, segments.end());
    EXPECT_EQ(chinese->Line, 8);
    // Columns count characters, not bytes: 4 for the label, 6 for the begin tag, 6 of text, 7 for
    // the end tag, 1 full stop and 5 for the next begin tag make 29, so the text is at 30.
    EXPECT_EQ(chinese->Column, 30);
}

// Random texts over the tags' own characters, where begin and end tags overlap,
// repeat and lack partners: the literal search finds what the pattern engine finds.
TEST(Segments, PlainSearchFindsWhatThePatternFinds)
{
    // A ends with part of its own begin tag, C has no begin tag, D has no end tag, and the tags of
    // B and F share characters.
    const TTagArray tags = {code("A", "aa", "a"),     code("B", "<b>", "</b>"), code("C", "", "]"),
                            code("D", "x", ""),       code("E", "(a", "a"),     code("F", "b>", "<b"),
                            code("G", "a.", "b"),     code("H", "ab", "ba")};
    std::mt19937 rng(11);
    const QString alphabet = u8("ab<>/]x( \r\n\xE4\xB8\xAD");
    for (int round = 0; round < 300; ++round) {
        QString text;
        const int size = int(rng() % 60);
        for (int i = 0; i < size; ++i)
            text += alphabet[int(rng() % alphabet.size())];
        ASSERT_EQ(places(ExtractAllSegments(text, tags)), byPatternEngine(text, tags)) << text.toStdString();
    }
}

// Edits of every kind at random places: the updated index equals a fresh one, and
// segments away from the edit keep their identity.
TEST(Segments, UpdateEqualsAFreshExtraction)
{
    TTagArray tags = codeList();
    tags << code("Overlap", "aa", "a") << code("NoBegin", "", "]") << code("NoEnd", "x", "");
    const QStringList pieces = {u8("<work>"), u8("</work>"), u8("<fam>"), u8("</fam>"), u8("<e>"), u8("</E>"),
                                u8("(p)"),    u8("/p"),      u8("word "), u8("\r\n"),  u8("\xE4\xB8\xAD"), u8("<"),
                                u8("a"),      u8("]"),       u8("x")};
    const QString starts[] = {document(), document().repeated(4), QString()};
    for (unsigned seed = 0; seed < 3; ++seed) {
        std::mt19937 rng(seed);
        QString text = starts[seed];
        TSegmentIndex index;
        index.Reset(text, tags);
        for (int step = 0; step < 700; ++step) {
            const int at = int(rng() % (text.size() + 1));
            // Two times in three nothing is removed. Otherwise the + 1 keeps the divisor above 0
            // and the count inside the text: at the end it is rng() % 1, so 0; with 5 characters
            // left it is 0 to 5; at most it is 11.
            const int removed = rng() % 3 == 0 ? int(rng() % std::min<qsizetype>(12, text.size() - at + 1)) : 0;
            QString inserted;
            for (int n = int(rng() % 3); n > 0; --n)
                inserted += pieces[int(rng() % pieces.size())];
            // A copy, because Update changes the index's own list. Further down just Start, Length
            // and Id are read from it; its Text views may refer to a text that is gone.
            const std::vector<TSegment> before = index.Segments();
            text = text.left(at) + inserted + text.mid(at + removed);
            index.Update(text);

            TSegmentIndex fresh;
            fresh.Reset(text, tags);
            // Must come before the loop below: equal lists have equal sizes, so the same i is
            // valid in both. ASSERT ends the test at the first difference, since each later step
            // builds on this state.
            ASSERT_EQ(places(index.Segments()), places(fresh.Segments())) << "seed " << seed << " step " << step;
            for (size_t i = 0; i < fresh.Segments().size(); ++i) {
                ASSERT_EQ(index.Segments()[i].Line, fresh.Segments()[i].Line);
                ASSERT_EQ(index.Segments()[i].Column, fresh.Segments()[i].Column);
            }
            for (int i = 0; i < int(tags.size()); ++i)
                ASSERT_EQ(index.Count(i), fresh.Count(i));
            // A segment that ends before the edit is the same segment as before.
            for (const TSegment &s : before) {
                // The list runs by Start, and this stops at the first segment that reaches the
                // edit. One that ends exactly there, such as start 3 and length 7 with an edit at
                // 10, counts as reaching it.
                if (s.Start + s.Length >= at)
                    break;
                const auto same = std::find_if(index.Segments().begin(), index.Segments().end(),
                                               [&](const TSegment &n) { return n.Id == s.Id; });
                ASSERT_NE(same, index.Segments().end());
                EXPECT_EQ(same->Start, s.Start);
            }
        }
    }
}

TEST(Segments, LocalEditRescansLittle)
{
    TTagArray tags = codeList();
    // Codes whose tags are pattern text are scanned whole.
    tags.removeLast();
    // Position 4 goes before 3: removing 3 first would shift Either down and take Loop instead.
    tags.removeAt(4);
    tags.removeAt(3);
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += u8("Some words <work>coded here</work> and <fam>there</fam>.\r\n");
    TSegmentIndex index;
    index.Reset(text, tags);
    const int middle = int(text.size() / 2);
    const qsizetype inWork = text.indexOf(u8("coded"), middle);
    const TSegment moved = index.Segments().back();

    text.insert(inWork, u8("newly "));
    EXPECT_TRUE(index.Update(text)) << "the segment's text changed";
    // The text has 2000 lines of 58 characters, 116000 in all, so 1000 is far below a whole scan.
    EXPECT_LT(index.LastRescanned(), 1000) << "whole text " << text.size();
    EXPECT_EQ(index.Segments().back().Id, moved.Id);
    EXPECT_EQ(index.Segments().back().Start, moved.Start + 6);

    // Typing outside any segment moves them only.
    const qsizetype plain = text.indexOf(u8("Some"), middle);
    text.insert(plain, u8("x"));
    // False although the segments after this place have moved: a move alone does not count as a
    // change.
    EXPECT_FALSE(index.Update(text));
    EXPECT_FALSE(index.Update(text)) << "nothing changed";
    EXPECT_EQ(index.LastRescanned(), 0);

    // The same text in a buffer of its own, the caller's gone: the segments' texts
    // still read (under the sanitizers a view into freed text is caught).
    QString small = u8("Some words <work>coded here</work> and <fam>there</fam>.");
    TSegmentIndex smallIndex;
    smallIndex.Reset(small, tags);
    // This constructor copies the characters, so the index gets equal text in another buffer. Its
    // views must not depend on a buffer that the caller then gives up, even though Update finds no
    // difference.
    smallIndex.Update(QString(small.constData(), small.size()));
    const qsizetype size = small.size();
    small = QString();
    const QString filler(size, u'#'); // takes the freed memory, if anything was freed
    EXPECT_EQ(smallIndex.Segments().back().Text, u8("there"));
}

TEST(Segments, LineTableFollowsEdits)
{
    TLineTable lines;
    QString text = u8("ab\r\ncd\r\n\r\nef");
    lines.Reset(text);
    EXPECT_EQ(lines.LineCount(), 4);
    EXPECT_EQ(lines.LineColumn(0), std::make_pair(1, 1));
    EXPECT_EQ(lines.LineColumn(5), std::make_pair(2, 2));
    EXPECT_EQ(lines.LineColumn(10), std::make_pair(4, 1));
    // "cd\r\n\r\n" becomes "X\r\nY": one line fewer; the lines after move.
    text = u8("ab\r\nX\r\nYef");
    // The change begins at 4, ended at 10 in the old text and ends at 8 in the new: 6 characters
    // gave way to 4.
    lines.Update(text, 4, 10, 8);
    TLineTable fresh;
    fresh.Reset(text);
    EXPECT_EQ(lines.LineCount(), fresh.LineCount());
    for (int i = 0; i <= int(text.size()); ++i)
        EXPECT_EQ(lines.LineColumn(i), fresh.LineColumn(i)) << i;
}

TEST(Segments, ContextIsTheSentenceWithTheSegmentMarked)
{
    struct Case {
        const char *what, *text, *segment, *context, *marked;
    } cases[] = {
        {"the sentence, its full stop included", "First one. Then <c>we left</c> early. Next.", "we left",
         "Then <c>we left</c> early.", "we left"},
        {"line breaks end sentences and become spaces", "Q: why?\r\nA: <c>because\r\nof it</c>\r\nnext", "because",
         "A: <c>because  of it</c>", "because  of it"},
        {"Chinese sentence marks", "\xE4\xBD\xA0\xE5\xA5\xBD\xE3\x80\x82\xE6\x88\x91<c>\xE5\x96\x9C\xE6\xAC\xA2"
                                   "</c>\xE4\xBB\x96\xEF\xBC\x81\xE5\x86\x8D\xE8\xA7\x81",
         "\xE5\x96\x9C\xE6\xAC\xA2", "\xE6\x88\x91<c>\xE5\x96\x9C\xE6\xAC\xA2</c>\xE4\xBB\x96\xEF\xBC\x81",
         "\xE5\x96\x9C\xE6\xAC\xA2"},
    };
    for (const Case &c : cases) {
        const QString text = u8(c.text);
        // The segment field locates the start, and the length comes from marked. That works for
        // the second case too, since each break character becomes one space: 7 letters, 2 blanks
        // and 5 characters are 14 before and after.
        const int start = int(text.indexOf(u8(c.segment)));
        QString marked = u8(c.marked);
        const TSegmentContext ctx = SegmentContext(text, start, int(marked.size()));
        EXPECT_EQ(ctx.Text, u8(c.context)) << c.what;
        EXPECT_EQ(ctx.Text.mid(ctx.Mark, ctx.MarkLength), marked) << c.what;
    }

    // A long sentence: about 40 characters either side, cut at words, with "…".
    const QString words = u8("word ").repeated(40);
    const QString text = words + u8("<c>target</c>") + words;
    const TSegmentContext ctx = SegmentContext(text, int(words.size()) + 3, 6);
    EXPECT_TRUE(ctx.Text.startsWith(QChar(0x2026)));
    EXPECT_TRUE(ctx.Text.endsWith(QChar(0x2026)));
    // Twice 40, the 6 of the target and the two ellipses make 88, so 100 leaves some room for
    // cutting at words.
    EXPECT_LE(ctx.Text.size(), 100);
    EXPECT_EQ(ctx.Text.mid(ctx.Mark, ctx.MarkLength), u8("target"));
    EXPECT_TRUE(ctx.Text.mid(1).startsWith(u8("word"))) << ctx.Text.toStdString();

    // A very long segment is cut itself.
    const QString longText = u8("x").repeated(1000);
    const TSegmentContext cut = SegmentContext(longText, 10, 900);
    EXPECT_EQ(cut.MarkLength, 200);
    EXPECT_TRUE(cut.Text.endsWith(QChar(0x2026)));
}

namespace {

TTagArray exportCodes()
{
    TTagArray tags = {code("A & B", "<a>", "</a>"), code("=Sum()", "<s>", "</s>")};
    tags[1].ColorHex = "00ff00\"><script>";
    return tags;
}

// The second code's segment first: the page groups by code in code-list order.
TQuoteList exportQuotes(const QString &document = QString())
{
    // The text ends with this function while the quotes live on in the caller, so MakeQuote has to
    // copy what it takes from it.
    const QString text = u8("Intro. He said <s>=HYPERLINK(\"x\"), <b>1</b></s> then.\r\nNext <a>plain</a>.");
    TQuoteList quotes;
    for (const TSegment &s : ExtractAllSegments(text, exportCodes()))
        quotes.append(MakeQuote(text, s, document));
    return quotes;
}

} // namespace

TEST(SegmentExport, HtmlGroupsByCodeAndEscapes)
{
    const QString html = QString::fromUtf8(FormatSegmentsHtml(exportQuotes(), exportCodes()));
    const qsizetype first = html.indexOf(u8("A &amp; B</font> (1)"));
    const qsizetype second = html.indexOf(u8("=Sum()</font> (1)"));
    ASSERT_GE(first, 0) << html.toStdString();
    EXPECT_GT(second, first);
    // Next and a space take 5 characters and the begin tag 3, so the text is at column 9. The
    // context's own tags are escaped, while the bold tags belong to the page.
    EXPECT_TRUE(html.contains(u8("line 2, column 9</span><br>Next &lt;a&gt;<b>plain</b>&lt;/a&gt;.")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(u8("<b>=HYPERLINK(&quot;x&quot;), &lt;b&gt;1&lt;/b&gt;</b>")));
    EXPECT_TRUE(html.contains(u8("<font color=\"#00ff00&quot;&gt;&lt;script&gt;\">")));
    EXPECT_FALSE(html.contains(u8("<script>")));
    EXPECT_FALSE(html.contains(u8("plain.txt")));

    const QString withDocument = QString::fromUtf8(FormatSegmentsHtml(exportQuotes(u8("a<b>.txt")), exportCodes()));
    EXPECT_TRUE(withDocument.contains(u8("a&lt;b&gt;.txt, line 2, column 9")));
    EXPECT_TRUE(html.contains(u8("<title>Coded segments</title>")));

    // The page of one document is titled with its name.
    const QString named = QString::fromUtf8(FormatSegmentsHtml(exportQuotes(), exportCodes(), u8("talk <1>.txt")));
    EXPECT_TRUE(named.contains(u8("<title>Coded segments of talk &lt;1&gt;.txt</title>"))) << named.toStdString();
    EXPECT_TRUE(named.contains(u8("<h1>Coded segments of talk &lt;1&gt;.txt</h1>")));
}

TEST(SegmentExport, CsvFollowsTheStatisticsTable)
{
    const QByteArray csv = FormatSegmentsCsv(exportQuotes(), exportCodes());
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList rows = QString::fromUtf8(csv.mid(3)).split(u8("\r\n"));
    ASSERT_EQ(rows.size(), 4) << csv.constData();
    EXPECT_EQ(rows[0], u8("No.,Code,Line,Column,Segment,Context"));
    // The formula guard on code and segment; quotes doubled; numbers as they are.
    EXPECT_EQ(rows[2], u8("2,A & B,2,9,plain,Next <a>plain</a>."));
    // The table keeps text order, unlike the page. The apostrophe stands inside the quotes, and
    // the context gets none since it does not begin with an equals sign. Column 19 is 15
    // characters before the tag and 3 for the tag, plus 1.
    EXPECT_EQ(rows[1], u8("1,'=Sum(),1,19,\"'=HYPERLINK(\"\"x\"\"), <b>1</b>\",\"He said "
                          "<s>=HYPERLINK(\"\"x\"\"), <b>1</b></s> then.\""));
    EXPECT_EQ(rows[3], QString());

    const QStringList withDocument =
        QString::fromUtf8(FormatSegmentsCsv(exportQuotes(u8("-x.txt")), exportCodes()).mid(3)).split(u8("\r\n"));
    // The Document column appears when the quotes name a document; a leading minus is guarded as
    // well.
    EXPECT_EQ(withDocument[0], u8("No.,Code,Document,Line,Column,Segment,Context"));
    EXPECT_TRUE(withDocument[2].startsWith(u8("2,A & B,'-x.txt,2,9,"))) << withDocument[2].toStdString();
}

TEST(SegmentExport, UnwritablePathThrows)
{
    ScratchDir dir;
    EXPECT_THROW(WriteSegmentsCsv(exportQuotes(), exportCodes(), dir.path(u8("missing/x.csv"))), EFileError);
    WriteSegmentsHtml(exportQuotes(), exportCodes(), dir.path(u8("x.htm")));
    // The file must hold the formatter's bytes unchanged, without any conversion of line breaks.
    EXPECT_EQ(ReadBytes(dir.path(u8("x.htm"))), FormatSegmentsHtml(exportQuotes(), exportCodes()));
}
