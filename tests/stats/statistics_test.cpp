/*
 * Follows coded text on its way to the figures of a report: segments are cut out between a code's
 * tags, counted into entries, put in order, written as an HTML list and summed up in one record;
 * collation comes last. Counting depends on the ANSI code page, which is set apart from the
 * arguments, so the tests that need a certain page hold a scope object while they count. Entries
 * are flattened to strings so that one comparison covers text, count and order.
 */
#include <gtest/gtest.h>

#include "patterns/RegExpr.h"
#include "platform/CodePage.h"
#include "platform/Collation.h"
#include "stats/Statistics.h"

namespace {

// The destructor also runs when a call throws, so one case's code page does not reach the next. It
// passes an empty name, not the page in force before, so scopes should not be nested.
struct CodeSetScope {
    explicit CodeSetScope(const char *cs) { SetAnsiCodeSet(cs); }
    ~CodeSetScope() { SetAnsiCodeSet(QByteArray()); }
};

TTagInfo code(const char *begin, const char *end)
{
    TTagInfo t;
    t.Name = "Theme";
    t.BeginTag = begin;
    t.EndTag = end;
    t.ColorHex = "FF8000";
    return t;
}

QStringList utf8List(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << QString::fromUtf8(s);
    return out;
}

// "text|count" per entry, for comparing and reading failures.
QStringList shown(const TEntryList &entries)
{
    QStringList out;
    for (const TFreqEntry &e : entries)
        out << e.Text + u'|' + QString::number(e.Count);
    return out;
}

} // namespace

TEST(ExtractSegments, Table)
{
    // In the parentheses case the end tag, read as a group, matches a bare "/A". The first segment
    // therefore stops at the "/A" after "one", and the second stops inside "(/A)", which leaves
    // its opening parenthesis in the text: "two(".
    struct Case {
        const char *what, *begin, *end, *text;
        QStringList segments;
    } cases[] = {
        {"trimmed, blank ones dropped, inner breaks kept", "<c>", "</c>",
         "<c> x </c><c> \t\r\n </c><c>\r\nline 1\r\nline 2 </c><c></c>", utf8List({"x", "line 1\r\nline 2"})},
        {"nested in itself: up to the first end tag", "<c>", "</c>", "<c> x <c> y </c> z </c>", utf8List({"x <c> y"})},
        {"parentheses in the begin tag are literal, in the end tag a group", "(A)", "(/A)",
         "(A) one /A (A) two(/A)", utf8List({"one", "two("})},
        {"tags are case-sensitive", "<A>", "</A>", "<a>x</a><A>y</A>", utf8List({"y"})},
        {"no tags in the text", "<c>", "</c>", "plain text", {}},
        {"Chinese text", "<c>", "</c>", "\xE8\xAE\xBF<c>\xE4\xB8\xAD\xE6\x96\x87</c>", utf8List({"\xE4\xB8\xAD\xE6\x96\x87"})},
    };
    for (const Case &c : cases) {
        QStringList segments;
        ExtractSegments(QString::fromUtf8(c.text), code(c.begin, c.end), segments);
        EXPECT_EQ(segments, c.segments) << c.what;
    }
}

TEST(ExtractSegments, FaultyTagsThrowAndAddNothing)
{
    for (auto [begin, end] : {std::pair{"x)", "</c>"}, std::pair{"<c>", "[</c>"}, std::pair{"<c>", "(</c>"}}) {
        // The entry put in beforehand shows that a throw neither clears the caller's list nor
        // leaves a partial result in it.
        QStringList segments{"kept"};
        EXPECT_THROW(ExtractSegments("x) a </c>", code(begin, end), segments), ERegExpr) << begin << end;
        EXPECT_EQ(segments, QStringList{"kept"});
    }
}

TEST(CountFrequencies, Table)
{
    // Entries are joined by a key made from the text, and the first form met is the one shown.
    // With A-Z folding alone, "Ét" and "ÉT" share a key while "ét" keeps its own, giving 2 and 1.
    // Two Chinese characters that ISO-8859-1 lacks become one entry with count 2.
    struct Case {
        const char *what, *codeSet;
        QStringList segments;
        bool ignoreCase;
        QByteArray order;
        QStringList entries;
    } cases[] = {
        {"case folded to one entry, first form shown", "UTF-8", utf8List({"one", "One", "ONE"}), true, "ByFreq",
         {"one|3"}},
        {"case kept apart", "UTF-8", utf8List({"One", "one", "one"}), false, "ByFreq", {"one|2", "One|1"}},
        {"one entry per text however the segments are spread", "UTF-8", utf8List({"b", "a", "b", "c", "B", "a", "b"}),
         true, "ByFreq", {"b|4", "a|2", "c|1"}},
        {"'=' in a text keeps its count", "UTF-8", utf8List({"a=b", "a", "a=b", "=", "="}), true, "ByFreq",
         {"=|2", "a=b|2", "a|1"}},
        {"equal counts in collation order", "UTF-8", utf8List({"cherry", "Banana", "apple"}), true, "ByFreq",
         {"apple|1", "Banana|1", "cherry|1"}},
        {"other keyword: by text", "UTF-8", utf8List({"b", "a", "b"}), true, "byfreq", {"a|1", "b|2"}},
        {"only A-Z fold: accented capitals stay apart", "ISO-8859-1",
         utf8List({"\xC3\x89t", "\xC3\xA9t", "\xC3\x89T"}), true, "ByFreq", utf8List({"\xC3\x89t|2", "\xC3\xA9t|1"})},
        {"what the code page cannot hold shares a key", "ISO-8859-1", utf8List({"\xE4\xB8\xAD", "\xE6\x96\x87"}), true,
         "ByFreq", {"\xE4\xB8\xAD|2"}},
        {"UTF-8 holds them all", "UTF-8", utf8List({"\xE4\xB8\xAD", "\xE6\x96\x87", "\xE6\x96\x87"}), true, "ByFreq",
         utf8List({"\xE6\x96\x87|2", "\xE4\xB8\xAD|1"})},
    };
    for (const Case &c : cases) {
        CodeSetScope cs(c.codeSet);
        TEntryList entries;
        CountFrequencies(c.segments, entries, c.order, c.ignoreCase);
        EXPECT_EQ(shown(entries), c.entries) << c.what;
    }
}

TEST(CountFrequencies, AppendsAndLeavesEmptyInputAlone)
{
    TEntryList entries{{"old", 7}};
    CountFrequencies({}, entries, "ByFreq", true);
    EXPECT_EQ(shown(entries), QStringList{"old|7"});
    CountFrequencies({"new"}, entries, "ByFreq", true);
    EXPECT_EQ(shown(entries), (QStringList{"old|7", "new|1"}));
}

TEST(CompareByFreq, HigherCountFirst)
{
    // The arguments after the list are indexes, and the result is the second count minus the
    // first: 5 - 2 = 3, positive when the first entry belongs later. Equal counts give 0 whatever
    // the texts, so ties are left to the caller.
    TEntryList entries{{"a", 2}, {"b", 5}, {"c", 2}};
    EXPECT_EQ(CompareByFreq(entries, 0, 1), 3);
    EXPECT_EQ(CompareByFreq(entries, 1, 0), -3);
    EXPECT_EQ(CompareByFreq(entries, 0, 2), 0);
}

TEST(FormatFreqList, EscapesTextAndSkipsBlank)
{
    EXPECT_EQ(FormatFreqList({}), QString());
    EXPECT_EQ(FormatFreqList({{"x", 2}, {" ", 1}, {"<b>&\"</b>", 1}}),
              "x (2) <br>&lt;b&gt;&amp;&quot;&lt;/b&gt; (1) <br>");
}

TEST(ComputeStatInfo, FillsEveryField)
{
    CodeSetScope cs("UTF-8");
    // Four tag pairs, but the blank one is dropped, so three segments remain; "x" and "X" fold
    // together, which leaves two distinct texts. The script element must come out escaped, because
    // the list is HTML.
    const QString text = "<c>x</c> and <c> X </c>, <c>y<script>alert(1)</script></c> <c> </c>";
    TStatInfo s = ComputeStatInfo(code("<c>", "</c>"), text);
    EXPECT_EQ(s.Name, "Theme");
    EXPECT_EQ(s.TagText, "<c>...</c>");
    EXPECT_EQ(s.ColorHex, "FF8000");
    EXPECT_EQ(s.SegmentCount, 3);
    EXPECT_EQ(s.DistinctCount, 2);
    EXPECT_EQ(s.FreqList, "x (2) <br>y&lt;script&gt;alert(1)&lt;/script&gt; (1) <br>");

    TStatInfo none = ComputeStatInfo(code("<d>", "</d>"), text);
    EXPECT_EQ(none.SegmentCount, 0);
    EXPECT_EQ(none.DistinctCount, 0);
    EXPECT_EQ(none.FreqList, QString());
}

TEST(Collation, CaseIgnoredOrNot)
{
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::English), QLocale::system()}) {
        TCollation ci(locale, true), cs(locale, false);
        EXPECT_EQ(ci.Compare("one", "ONE"), 0) << locale.name().toStdString();
        EXPECT_EQ(ci.SortKey("one").compare(ci.SortKey("ONE")), 0) << locale.name().toStdString();
        // By character code "B" comes before "a", so this order holds only if case is really
        // ignored, in the C locale too. Compare and SortKey must agree, or sorting by key would
        // differ from direct comparison.
        EXPECT_LT(ci.Compare("apple", "Banana"), 0);
        EXPECT_LT(ci.SortKey("apple").compare(ci.SortKey("Banana")), 0);
        EXPECT_NE(cs.Compare("one", "ONE"), 0);
    }
}
