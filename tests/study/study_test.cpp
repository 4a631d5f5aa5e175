// Counting over several documents: totals, the code x document table, distinct
// segments with their documents, co-occurrence, and a document that cannot be read.
#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "StudyFixture.h"
#include "platform/Errors.h"
#include "stats/Segments.h"
#include "stats/Statistics.h"
#include "study/Study.h"

namespace {

// Besides A and B there are a separator and an unnamed code, which the count must leave out. A and
// B therefore stand at 0 and 2 here but at 0 and 1 in the study's Codes, hence the c * 2 where one
// is matched to the other.
TTagArray twoCodes()
{
    TTagInfo separator;
    separator.Name = "-";
    return {StudyCode("A", "<a>", "</a>"), separator, StudyCode("B", "<b>", "</b>"), StudyCode("", "<x>", "</x>")};
}

TStudy count(const TTagArray &tags, const QStringList &texts)
{
    TStudyCounter counter(tags);
    for (int i = 0; i < texts.size(); ++i)
        counter.AddDocument(QStringLiteral("doc%1.txt").arg(i + 1), texts[i]);
    return counter.Result();
}

} // namespace

TEST(Study, TotalsTableAndDistinctSegmentsOverDocuments)
{
    // The first document has three segments of A: x, X and the z nested in B. The blank one at its
    // end does not count, and the third document is there to give a zero in each code's row.
    const QStringList texts = {
        QString::fromUtf8("<a>x</a> <a> X </a> <b>y <a>z</a></b> <a> </a>"),
        QString::fromUtf8("<a>x</a>\r\n<b>\xE5\xAD\xA6\xE7\x94\x9F</b>"),
        QStringLiteral("nothing coded"),
    };
    const TStudy s = count(twoCodes(), texts);
    ASSERT_EQ(s.Codes.size(), 2); // no separator, no unnamed code
    EXPECT_EQ(s.Documents, (QStringList{"doc1.txt", "doc2.txt", "doc3.txt"}));

    const TStudyCode &a = s.Codes[0];
    EXPECT_EQ(a.Name, "A");
    EXPECT_EQ(a.TagText, "<a>...</a>");
    EXPECT_EQ(a.PerDocument, (QList<int>{3, 1, 0}));
    EXPECT_EQ(a.SegmentCount, 4);
    EXPECT_EQ(a.DocumentCount, 2);
    ASSERT_EQ(a.Segments.size(), 2);
    EXPECT_EQ(a.Segments[0].Text, "x"); // x, X and x: case ignored as in Statistics
    EXPECT_EQ(a.Segments[0].Count, 3);
    // Two documents, though x occurs three times: the document with both x and X counts once.
    EXPECT_EQ(a.Segments[0].Documents, 2);
    EXPECT_EQ(a.Segments[1].Text, "z");
    EXPECT_EQ(a.Segments[1].Documents, 1);

    const TStudyCode &b = s.Codes[1];
    EXPECT_EQ(b.PerDocument, (QList<int>{1, 1, 0}));
    EXPECT_EQ(b.DocumentCount, 2);
    ASSERT_EQ(b.Segments.size(), 2);
    EXPECT_EQ(b.Segments[0].Count, 1);

    // Each document is counted exactly as Statistics counts it on its own.
    for (int d = 0; d < texts.size(); ++d)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(s.Codes[c].PerDocument[d], ComputeStatInfo(twoCodes()[c * 2], texts[d]).SegmentCount);
}

// A cell counts the row code's segments that overlap at least one of the column code's, so the
// table need not be symmetric. One A around two Bs gives 1 for A with B and 2 for B with A.
TEST(Study, CoOccurrenceCountsSegmentsThatShareText)
{
    struct Case {
        const char *text;
        int aWithB, bWithA;
    } cases[] = {
        {"<a>x <b>y</b> z</a>", 1, 1},                 // contains
        {"<a>p <b>q</b> r <b>s</b></a>", 1, 2},        // one contains two
        {"<a>p <b>q</a> r</b>", 1, 1},                 // crossing tags share "q"
        {"<a>p</a><b>q</b>", 0, 0},                    // side by side
        {"<a>p<b></a>q</b>", 0, 0},                    // interleaved tags, no shared text
        {"<b>x <a> </a> y</b>", 0, 0},                 // a blank segment is no segment
        {"<a>1</a> <b>2</b> <a>3 <b>4</b></a> <b>5</b>", 1, 1},
        {"<b><a>same</a></b>", 1, 1},
    };
    for (const Case &c : cases) {
        const TStudy s = count(twoCodes(), {QString::fromUtf8(c.text)});
        EXPECT_EQ(s.CoOccurrence[0][1], c.aWithB) << c.text;
        EXPECT_EQ(s.CoOccurrence[1][0], c.bWithA) << c.text;
        EXPECT_EQ(s.CoOccurrence[0][0], 0) << c.text;
    }
    // Summed over documents.
    const TStudy s = count(twoCodes(), {"<a>x <b>y</b></a>", "<b>q <a>r</a> <a>s</a></b>"});
    // The first document adds 1 to each cell. In the second, two segments of A lie in one of B,
    // which adds 2 here and 1 to the cell below: 3 and 2.
    EXPECT_EQ(s.CoOccurrence[0][1], 3);
    EXPECT_EQ(s.CoOccurrence[1][0], 2);
}

TEST(Study, DocumentThatCannotBeReadEndsTheCountNamingIt)
{
    ScratchDir dir;
    WriteBytes(dir.path("one.txt"), "<a>x</a>");
    WriteBytes(dir.path("three.txt"), "<a>y</a>");
    int progress = 0;
    // The second bad path is the scratch directory itself, which exists but is no file to read.
    for (const QString &bad : {dir.path("missing.txt"), dir.path()}) {
        try {
            CountStudy(twoCodes(), {dir.path("one.txt"), bad, dir.path("three.txt")},
                       [&](int done, int total) {
                           EXPECT_EQ(total, 3);
                           progress = done;
                       });
            ADD_FAILURE() << "no error for " << bad.toStdString();
        } catch (const EFileError &e) {
            // A directory path may end in a slash; it is cut off before the search, so the message
            // may name the directory without it.
            EXPECT_TRUE(e.message().contains(bad.endsWith('/') ? bad.chopped(1) : bad))
                << e.message().toStdString();
        }
        // The bad document is the second of three, so the last progress report must be the one
        // after the first document.
        EXPECT_EQ(progress, 1);
    }
    const TStudy s = CountStudy(twoCodes(), {dir.path("one.txt"), dir.path("three.txt")});
    EXPECT_EQ(s.Codes[0].PerDocument, (QList<int>{1, 1}));
}

TEST(Study, FaultyTagsRaiseThePatternError)
{
    // Tags are patterns, and the lone parenthesis opens a group that is not closed.
    EXPECT_THROW(count({StudyCode("Bad", "<a>", "(")}, {"x"}), EPlatformError);
}

// Counted on several threads, the study is the one counted document by document:
// the same distinct texts (as they first occur), ranks, documents and tables.
TEST(Study, CountedOnSeveralThreadsAsOneByOne)
{
    ScratchDir dir;
    QStringList paths, texts;
    const char *words[] = {"x", "X", "y", "\xE5\xAD\xA6", "Y", "z z", "\xE5\xAD\xA6\xE7\x94\x9F"};
    for (int d = 0; d < 40; ++d) {
        QString text;
        for (int i = 0; i < 30; ++i) {
            const QString w = QString::fromUtf8(words[(d * 7 + i * i) % 7]);
            text += (i % 3 ? QStringLiteral("<a> %1 </a>") : QStringLiteral("<b>%1 <a>%1</a></b>")).arg(w) + "\r\n";
        }
        texts << text;
        paths << dir.path(QStringLiteral("d%1.txt").arg(d));
        WriteBytes(paths.back(), text.toUtf8());
    }
    TStudyCounter counter(twoCodes());
    for (int d = 0; d < texts.size(); ++d)
        counter.AddDocument(paths[d], texts[d]);
    const TStudy one = counter.Result();
    for (int threads : {1, 3, 0}) {
        const TStudy s = CountStudy(twoCodes(), paths, {}, threads);
        // Documents must follow the order of paths, whichever thread finishes first.
        EXPECT_EQ(s.Documents, one.Documents);
        EXPECT_EQ(s.CoOccurrence, one.CoOccurrence);
        ASSERT_EQ(s.Codes.size(), one.Codes.size());
        for (int c = 0; c < s.Codes.size(); ++c) {
            EXPECT_EQ(s.Codes[c].PerDocument, one.Codes[c].PerDocument);
            ASSERT_EQ(s.Codes[c].Segments.size(), one.Codes[c].Segments.size());
            for (int i = 0; i < s.Codes[c].Segments.size(); ++i) {
                // Texts that differ in case alone are one entry with the spelling met first, so
                // results joined in another order than the documents' could show X for x.
                EXPECT_EQ(s.Codes[c].Segments[i].Text, one.Codes[c].Segments[i].Text);
                EXPECT_EQ(s.Codes[c].Segments[i].Count, one.Codes[c].Segments[i].Count);
                EXPECT_EQ(s.Codes[c].Segments[i].Documents, one.Codes[c].Segments[i].Documents);
            }
        }
    }
    // The distinct texts are those CountFrequencies makes of all segments at once.
    QStringList all;
    for (const QString &t : texts) {
        TTagInfo a = twoCodes()[0];
        // Adds this document's segments to those already in all, so that the frequencies below
        // cover the 40 documents together.
        ExtractSegments(t, a, all);
    }
    TEntryList entries;
    CountFrequencies(all, entries, "ByFreq", true);
    ASSERT_EQ(one.Codes[0].Segments.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(one.Codes[0].Segments[i].Text, entries[i].Text);
        EXPECT_EQ(one.Codes[0].Segments[i].Count, entries[i].Count);
    }
}

// Where no thread can be started (an address-space limit too low for a thread's
// stack), the count is still made, by the threads that did start or by the caller.
TEST(Study, CountsWhereNoThreadCanStart)
{
    ScratchDir dir;
    const QStringList paths = {dir.path("one.txt"), dir.path("two.txt"), dir.path("three.txt")};
    for (const QString &p : paths)
        WriteBytes(p, "<a>x</a> <b>y</b> <a>x</a>");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QFile statm(QStringLiteral("/proc/self/statm"));
        statm.open(QIODevice::ReadOnly);
        const rlim_t size = rlim_t(statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE));
        // Room for the count's memory, none for another 8 MiB stack.
        const rlimit limit{size + (4 << 20), size + (4 << 20)};
        setrlimit(RLIMIT_AS, &limit);
        int ok = 1;
        try {
            for (int threads : {4, 1}) {
                const TStudy s = CountStudy(twoCodes(), paths, [](int, int) {}, threads);
                ok &= s.Codes.size() == 2 && s.Codes[0].PerDocument == QList<int>({2, 2, 2});
            }
            std::atomic<int> done{0};
            OnThreads(6, 3, [&](int) { ++done; });
            ok &= done == 6;
        } catch (...) {
            ok = 0;
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Segments over documents keep of each document only what its rows show: every
// segment's text, place and context as the whole document gives them; the
// documents come in list order on every core as on one, also with a second code
// list on the same thread (its searches made anew); one that cannot be read ends
// it after those before it.
TEST(Study, SegmentsOfDocumentsKeepTheirTextsAndContextsNotTheDocuments)
{
    ScratchDir dir;
    const TTagArray tags = twoCodes();
    const QString filler = QString(" and so on").repeated(400);
    QStringList paths, texts;
    for (int d = 0; d < 12; ++d) {
        // Segments over a line break (its context has a space there), a long one
        // (its context is cut), nested ones, Chinese.
        const QString text = filler + QString("<a>one\r\ntwo</a>%1. <b>\xE5\xAD\xA6 <a>%2</a></b>. ").arg(d).arg(d * 3)
                             + "<a>" + QString("long ").repeated(60 + d) + "</a>" + filler;
        texts << text;
        paths << dir.path(QStringLiteral("d%1.txt").arg(d));
        WriteBytes(paths.back(), text.toUtf8());
    }
    for (int threads : {1, 0}) {
        std::vector<TDocumentSegments> got;
        int batches = 0;
        KeepSegmentsOf(paths, tags, [&](std::vector<TDocumentSegments> &&docs) {
            ++batches;
            for (TDocumentSegments &d : docs)
                got.push_back(std::move(d));
        }, threads);
        ASSERT_EQ(got.size(), size_t(paths.size()));
        EXPECT_GE(batches, 1);
        for (size_t d = 0; d < got.size(); ++d) {
            const QString &text = texts[qsizetype(d)];
            const TSegmentList whole = ExtractAllSegments(text, tags);
            EXPECT_EQ(got[d].Path, paths[qsizetype(d)]);
            ASSERT_EQ(got[d].Segments.size(), whole.size());
            EXPECT_EQ(whole.size(), 4u);
            for (size_t i = 0; i < whole.size(); ++i) {
                const TSegment &s = got[d].Segments[i];
                EXPECT_EQ(s.Text, whole[i].Text);
                EXPECT_EQ(std::tie(s.Code, s.Start, s.Length, s.Line, s.Column),
                          std::tie(whole[i].Code, whole[i].Start, whole[i].Length, whole[i].Line, whole[i].Column));
                const TSegmentContext c = got[d].Context(i), want = SegmentContext(text, s.TextStart, s.TextLength);
                EXPECT_EQ(std::tie(c.Text, c.Mark, c.MarkLength), std::tie(want.Text, want.Mark, want.MarkLength));
            }
            EXPECT_LT(got[d].Store.size(), text.size() / 2) << "the document's text is not kept";
        }
    }
    std::vector<QString> delivered;
    EXPECT_THROW(KeepSegmentsOf({paths[0], paths[1], dir.path("missing.txt"), paths[2]}, tags,
                                [&](std::vector<TDocumentSegments> &&docs) {
                                    for (const TDocumentSegments &d : docs)
                                        delivered.push_back(d.Path);
                                }),
                 EFileError);
    EXPECT_EQ(delivered, (std::vector<QString>{paths[0], paths[1]}));
}

// A thread's error reaches the caller: that of the first index, however the
// threads took them.
TEST(Study, OnThreadsThrowsTheFirstError)
{
    for (int threads : {1, 4})
        try {
            OnThreads(50, threads, [](int i) {
                if (i == 17 || i == 40)
                    throw EPlatformError(QString::number(i));
            });
            ADD_FAILURE() << "no error";
        } catch (const EPlatformError &e) {
            EXPECT_EQ(e.message(), "17");
        }
}

// A parent's total with the codes below it, per document and summed: a stretch
// coded by the parent and a child inside it counts once; on threads as one by one.
TEST(Study, ParentsTotalWithTheirDescendants)
{
    TTagInfo family = StudyCode("Family", "<f>", "</f>"), aunt = StudyCode("Aunt", "<a>", "</a>"),
             niece = StudyCode("Niece", "<n>", "</n>"), work = StudyCode("Work", "<w>", "</w>");
    aunt.Parent = "Family";
    niece.Parent = "Aunt";
    const TTagArray codes{family, aunt, niece, work};
    ScratchDir dir;
    const QStringList paths{dir.path("1.txt"), dir.path("2.txt")};
    WriteBytes(paths[0], "<f><a>aunt</a></f> <a>aunt two</a> <f>home</f> <w>job</w>");
    WriteBytes(paths[1], "<n>x</n> <a><n>y</n></a>");
    TStudyCounter counter(codes);
    for (const QString &p : paths)
        counter.AddDocument(p, QString::fromUtf8(ReadBytes(p)));
    for (const TStudy &s : {counter.Result(), CountStudy(codes, paths, {}, 1), CountStudy(codes, paths, {}, 3)}) {
        EXPECT_TRUE(s.Tree);
        ASSERT_EQ(s.Codes.size(), 4);
        EXPECT_EQ(s.Codes[0].TreePerDocument, (QList<int>{3, 2}));
        EXPECT_EQ(s.Codes[0].TreeCount, 5);
        EXPECT_EQ(s.Codes[0].SegmentCount, 2);
        EXPECT_EQ(s.Codes[1].TreePerDocument, (QList<int>{2, 2}));
        EXPECT_EQ(s.Codes[2].TreePerDocument, (QList<int>{0, 2}));
        EXPECT_EQ(s.Codes[3].TreePerDocument, (QList<int>{1, 0}));
    }
    // Without a tree the totals are the counts.
    TStudyCounter flat({work});
    flat.AddDocument(paths[0], QString::fromUtf8(ReadBytes(paths[0])));
    EXPECT_FALSE(flat.Result().Tree);
    EXPECT_EQ(flat.Result().Codes[0].TreeCount, 1);
}
