// Queries over several documents, and what a study keeps of them.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "query/Run.h"
#include "study/StudyFile.h"
#include "study/StudyFixture.h"

namespace {
const TTagArray codes = {StudyCode("A", "<A>", "</A>"), StudyCode("B", "<B>", "</B>")};
}

TEST(QueryRun, ResultsPerDocumentAndCodeAsSegmentsOfTheCodedText)
{
    QTemporaryDir dir;
    const QString one = dir.filePath("one.txt"), two = dir.filePath("two.txt"), three = dir.filePath("three.txt");
    WriteBytes(one, "<A>x <B>y</B></A>\r\n<A>z</A> <B>w</B>");
    WriteBytes(two, "nothing coded");
    WriteBytes(three, "<B>p <A>q</A></B>");
    const TQuery q = TQuery::Parse("A OVERLAPS B OR B WITHIN A", codes);
    const TQueryResult r = RunQuery(q, codes, {one, two, three}, {}, 2);
    EXPECT_EQ(r.PerDocument, (QList<int>{2, 0, 1}));
    EXPECT_EQ(r.PerCode, (QList<int>{2, 1}));
    EXPECT_EQ(r.Total, 3);
    ASSERT_EQ(r.Documents.size(), 2u);
    const TQueryDocument &d = r.Documents[0];
    EXPECT_EQ(d.Path, one);
    ASSERT_EQ(d.Segments.size(), 2u);
    EXPECT_EQ(d.Segments[0].Text, u"x <B>y"); // the stretch in the coded text, inner tags and all
    EXPECT_EQ(d.Segments[1].Text, u"y");
    EXPECT_EQ(d.Segments[1].Code, 1);
    EXPECT_EQ(r.Documents[1].Segments[0].Text, u"q");
    EXPECT_EQ(r.Documents[1].Segments[0].Line, 1);
    EXPECT_THROW(RunQuery(q, codes, {one, dir.filePath("gone.txt")}), EFileError);
}

TEST(QueryRun, SavedQueriesLiveInTheStudyFile)
{
    TStudyFile study;
    study.FilePath = "/s/study.vstudy";
    SaveQuery(study, "both", "A AND B");
    SaveQuery(study, "near = close", "A NEAR 3 WORDS B");
    SaveQuery(study, "both", "A AND (B OR A)");
    const QList<std::pair<QString, QString>> expected = {{"both", "A AND (B OR A)"},
                                                          {"near - close", "A NEAR 3 WORDS B"}};
    EXPECT_EQ(SavedQueries(study), expected);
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
    EXPECT_EQ(DocumentsWith(study, "", ""), (QStringList{"/s/a.txt", "/s/b.txt"}));
}
