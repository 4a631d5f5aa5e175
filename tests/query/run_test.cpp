// Queries over several documents, and what a study keeps of them.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "formats/DocumentText.h"
#include "query/Run.h"
#include "study/StudyFile.h"
#include "study/StudyFixture.h"

namespace {
// The order matters: Code and PerCode use the index in this list, 0 for A and 1 for B.
const TTagArray codes = {StudyCode("A", "<A>", "</A>"), StudyCode("B", "<B>", "</B>")};
}

TEST(QueryRun, ResultsPerDocumentAndCodeAsSegmentsOfTheCodedText)
{
    QTemporaryDir dir;
    const QString one = dir.filePath("one.txt"), two = dir.filePath("two.txt"), three = dir.filePath("three.txt");
    WriteBytes(one, "<A>x <B>y</B></A>\r\n<A>z</A> <B>w</B>");
    WriteBytes(two, "nothing coded");
    WriteBytes(three, "<B>p <A>q</A></B>");
    // In one.txt A's "x y" overlaps B's "y", which lies within it, so both count; "z" and "w"
    // touch nothing. In three.txt only A's "q" counts, as the B around it is not within A. That
    // makes 2, 0 and 1 per document, and 2 for A and 1 for B.
    const TQuery q = TQuery::Parse("A OVERLAPS B OR B WITHIN A", codes);
    const TQueryResult r = RunQuery(q, codes, {one, two, three}, {}, 2);
    EXPECT_EQ(r.PerDocument, (QList<int>{2, 0, 1}));
    EXPECT_EQ(r.PerCode, (QList<int>{2, 1}));
    EXPECT_EQ(r.Total, 3);
    // Documents leaves out two.txt, which has no result, while PerDocument keeps its 0. An index
    // into one is therefore no index into the other, and Path tells which document is meant.
    ASSERT_EQ(r.Documents.size(), 2u);
    const TDocumentSegments &d = r.Documents[0];
    EXPECT_EQ(d.Path, one);
    ASSERT_EQ(d.Segments.size(), 2u);
    // The stretch ends after its last character of text, so the "</B>" behind the y stays out.
    EXPECT_EQ(d.Segments[0].Text, u"x <B>y"); // the stretch in the coded text, inner tags and all
    EXPECT_EQ(d.Segments[1].Text, u"y");
    EXPECT_EQ(d.Segments[1].Code, 1);
    EXPECT_EQ(r.Documents[1].Segments[0].Text, u"q");
    EXPECT_EQ(r.Documents[1].Segments[0].Line, 1);
    // Each result keeps its context, with the result marked in it, as the pane shows it.
    const TSegmentContext c = d.Context(1);
    EXPECT_TRUE(c.Text.contains(u"x <B>y</B></A>"));
    EXPECT_EQ(QStringView(c.Text).mid(c.Mark, c.MarkLength), u"y");
    // A missing file fails the whole run; the results of one.txt are not returned alone.
    EXPECT_THROW(RunQuery(q, codes, {one, dir.filePath("gone.txt")}), EFileError);
}

TEST(QueryRun, SavedQueriesLiveInTheStudyFile)
{
    TStudyFile study;
    study.FilePath = "/s/study.vstudy";
    SaveQuery(study, "both", "A AND B");
    SaveQuery(study, "near = close", "A NEAR 3 WORDS B");
    // Saving under a name already in use replaces the query and keeps its place in the list, so
    // "both" still comes first. The "=" in the other name comes back as "-".
    SaveQuery(study, "both", "A AND (B OR A)");
    const QList<std::pair<QString, QString>> expected = {{"both", "A AND (B OR A)"},
                                                          {"near - close", "A NEAR 3 WORDS B"}};
    EXPECT_EQ(SavedQueries(study), expected);
    // The study goes to bytes and back in memory, so the path above need not exist.
    const TStudyFile back = ParseStudy(StudyBytes(study), study.FilePath);
    EXPECT_EQ(SavedQueries(back), expected);
}

TEST(QueryRun, DocumentsByAttribute)
{
    TStudyFile study;
    study.FilePath = "/s/study.vstudy";
    study.AddAttribute("site");
    study.AddDocument("/s/a.txt");
    study.AddDocument("/s/b.txt");
    study.Documents[1].SetValue("site", "York");
    EXPECT_EQ(DocumentsWith(study, "site", "York"), QStringList{"/s/b.txt"});
    // An empty attribute name sets no condition and gives every document in study order.
    EXPECT_EQ(DocumentsWith(study, "", ""), (QStringList{"/s/a.txt", "/s/b.txt"}));
}

namespace {

// Documents coded in many ways, so that every thread count splits them differently.
QStringList writeCodedDocuments(const QTemporaryDir &dir, int count)
{
    QStringList paths;
    for (int d = 0; d < count; ++d) {
        QByteArray text;
        for (int w = 0; w < 40; ++w) {
            const QByteArray word = "I think w" + QByteArray::number(w);
            // The remainders mix all four kinds of word. In document 0, w0 has both codes, w1 has
            // none, w3 only A and w7 only B. Adding d shifts the pattern, so neighbouring
            // documents differ in their results.
            const bool a = (w * 7 + d) % 5 < 2, b = (w * 3 + d * d) % 7 == 0;
            const QByteArray inner = b ? "<B>" + word + "</B>" : word;
            text += (a ? "<A>" + inner + "</A>" : inner) + (w % 9 == 8 ? "\r\n" : " ");
        }
        paths << dir.filePath(QString("doc%1.txt").arg(d));
        WriteBytes(paths.back(), text);
    }
    return paths;
}

} // namespace

TEST(QueryRun, EveryCoreGivesWhatOneThreadGives)
{
    QTemporaryDir dir;
    const QStringList paths = writeCodedDocuments(dir, 30);
    const TQuery q = TQuery::Parse("A AND B OR B", codes);
    const TQueryResult one = RunQuery(q, codes, paths, {}, 1), all = RunQuery(q, codes, paths, {}, 0);
    // Without this, two empty results would pass as equal.
    EXPECT_GT(one.Total, 0);
    EXPECT_EQ(one.PerDocument, all.PerDocument);
    EXPECT_EQ(one.PerCode, all.PerCode);
    ASSERT_EQ(one.Documents.size(), all.Documents.size());
    for (size_t d = 0; d < one.Documents.size(); ++d) {
        EXPECT_EQ(one.Documents[d].Path, all.Documents[d].Path);
        ASSERT_EQ(one.Documents[d].Segments.size(), all.Documents[d].Segments.size());
        for (size_t s = 0; s < one.Documents[d].Segments.size(); ++s) {
            const TSegment &x = one.Documents[d].Segments[s], &y = all.Documents[d].Segments[s];
            EXPECT_EQ(std::tuple(x.Code, x.Start, x.Length, x.Line, x.Column, x.Text.toString()),
                      std::tuple(y.Code, y.Start, y.Length, y.Line, y.Column, y.Text.toString()));
        }
    }
    TSearchOptions o;
    // The two spaces are meant: the texts have one, and hits are still expected, so a run of
    // spaces matches any other.
    o.Text = "think  w1";
    // The argument within is a code's index: 0 keeps the search to A, and -1 sets no code.
    const auto rows = [&](int threads, int within) {
        return QString::fromUtf8(FormatHitsCsv(paths, RunSearch(o, codes, paths, within, {}, threads)));
    };
    EXPECT_EQ(rows(1, -1), rows(0, -1));
    EXPECT_EQ(rows(1, 0), rows(0, 0));
    EXPECT_GT(rows(1, 0).count('\n'), 1);
    // Each hit's place in the coded text is the one a single document's search gives.
    const TSearchResult hits = RunSearch(o, codes, paths, -1, {}, 0);
    ASSERT_FALSE(hits.empty());
    for (const auto &[d, h] : hits) {
        const TSearchHits alone = SearchText(TQueryText(ReadDocumentText(paths[d]), codes), o);
        const auto same = std::find_if(alone.begin(), alone.end(), [&](const TSearchHit &x) { return x.Begin == h.Begin; });
        // Has to stop the test here, as the next line reads through the iterator.
        ASSERT_NE(same, alone.end());
        EXPECT_EQ(std::pair(h.CodedStart, h.CodedEnd), std::pair(same->CodedStart, same->CodedEnd));
    }
}

TEST(QueryRun, StreamedDocumentByDocumentInListOrder)
{
    QTemporaryDir dir;
    QStringList paths = writeCodedDocuments(dir, 12);
    const TQuery q = TQuery::Parse("A", codes);
    QList<int> order, found;
    // The callback must get the documents one at a time and in list order, whichever thread
    // finishes first, so it can append without a lock.
    StreamQuery(q, codes, paths, [&](int i, TQueryDocument &&d) {
        order.append(i);
        found.append(int(d.Segments.size()));
    });
    QList<int> expected;
    for (int i = 0; i < paths.size(); ++i)
        expected.append(i);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(found, RunQuery(q, codes, paths, {}, 1).PerDocument);
    // A document that cannot be read ends it after those before it.
    paths[5] = dir.filePath("gone.txt");
    order.clear();
    TSearchOptions o;
    o.Text = "think";
    QStringList texts;
    EXPECT_THROW(StreamSearch(o, codes, paths, -1,
                              [&](int i, TSearchHits &&hits, QString &&text) {
                                  order.append(i);
                                  texts.append(hits.empty() ? QString() : text);
                              }),
                 EFileError);
    EXPECT_EQ(order, expected.mid(0, 5));
    // value() gives an empty string if fewer texts came, so the comparison fails instead of
    // reading past the end.
    EXPECT_EQ(texts.value(2), ReadDocumentText(paths[2])); // the coded text the hits are in
}

TEST(QueryRun, ResultsPlacedInTheCodedTextWithoutAPlaceForEveryCharacter)
{
    struct Case {
        const char *coded, *query;
        int results;
    };
    // Nested, crossing and adjacent segments, Chinese, a character outside the BMP
    // (U+1F600, two UTF-16 units) and line breaks before the results.
    const std::vector<Case> cases = {
        {"<A>one <B>two</B> three</A>", "A AND B OR A", 2},
        {"<A>one <B>two</A> three</B>\r\n<B>four</B>", "A MINUS B OR B NOT A", 2},
        {"<A>x</A><B>y</B>\r\n\r\n<A>z</A> <B>w</B>", "A FOLLOWED BY B OR B WITHIN A", 2},
        {"\u524d\u8a00\r\n<A>\u6211\u89ba\u5f97<B>\u5de5\u4f5c</B>\u5f88\u7d2f</A>\r\n<B>\u5bb6</B>",
         "A ENCLOSES B OR B", 3},
        {"\xF0\x9F\x98\x80<A> \xF0\x9F\x98\x80<B>\xF0\x9F\x98\x80</B> </A>\n<B>\xF0\x9F\x98\x80x</B>",
         "A OVERLAPS B OR B NEAR 2 CHARACTERS A", 3},
        {"<A>a</A><A>b</A>\n\n<B><A>c</A></B>", "A AND B OR A", 3},
    };
    QTemporaryDir dir;
    QStringList paths;
    for (const Case &c : cases) {
        paths << dir.filePath(QString("doc%1.txt").arg(paths.size()));
        WriteBytes(paths.back(), c.coded);
    }
    // One run over all the documents, whose counts are compared below with each document's own.
    const TQueryResult all = RunQuery(TQuery::Parse("A OR B", codes), codes, paths);
    for (size_t k = 0; k < cases.size(); ++k) {
        // As Open File reads it (its line breaks as CR LF).
        const QString coded = ReadDocumentText(paths[qsizetype(k)]);
        const TQuery q = TQuery::Parse(cases[k].query, codes);
        // What the table of every character's place gives, and where lines start.
        const TQueryText full(coded, codes);
        const QList<int> &source = full.Uncoded().Source;
        // One entry for each UTF-16 unit of the text without tags, and one more for its end.
        ASSERT_EQ(source.size(), full.Text().size() + 1);
        std::vector<std::tuple<int, int, int, int, int, QString>> expected;
        for (const TQueryRange &r : q.Evaluate(full)) {
            // The end is taken from the last character, because a tag may follow it. For "two" in
            // the first case Begin is 4 and End is 7: source[6] + 1 is 13, just after the o, while
            // source[7] is 17 and would take in "</B>".
            const int start = source[r.Begin], end = source[r.End - 1] + 1;
            // Without a line feed before the result lf is -1, so "two" at position 10 has column
            // 11. Every result here follows a begin tag, so start is above 0; a start of 0 would
            // search from the text's end.
            const qsizetype lf = coded.lastIndexOf(u'\n', start - 1);
            expected.emplace_back(r.Code, start, end - start, int(coded.left(start).count(u'\n')) + 1,
                                  int(start - lf), coded.mid(start, end - start));
        }
        const auto places = [](const TSegmentList &segments) {
            std::vector<std::tuple<int, int, int, int, int, QString>> out;
            for (const TSegment &s : segments) {
                EXPECT_EQ(std::pair(s.Start, s.Length), std::pair(s.TextStart, s.TextLength));
                out.emplace_back(s.Code, s.TextStart, s.TextLength, s.Line, s.Column, s.Text.toString());
            }
            return out;
        };
        // The count worked out by hand keeps two equally wrong lists from passing. In the first
        // case "A AND B" gives "two" and "OR A" adds the whole of A, 2 results.
        EXPECT_EQ(int(expected.size()), cases[k].results) << cases[k].coded;
        EXPECT_EQ(places(QuerySegments(q, coded, codes)), expected) << cases[k].coded;
        // Over documents, with every core: the same places for each document.
        const TQueryResult one = RunQuery(q, codes, {paths[qsizetype(k)]});
        ASSERT_EQ(one.Documents.size(), 1u) << cases[k].coded;
        EXPECT_EQ(places(one.Documents[0].Segments), expected) << cases[k].coded;
        EXPECT_EQ(all.PerDocument[qsizetype(k)], int(QuerySegments(TQuery::Parse("A OR B", codes), coded, codes).size()));
    }
}
