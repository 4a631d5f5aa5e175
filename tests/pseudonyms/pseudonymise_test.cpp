/*
 * Runs pseudonymisation on real files in a scratch folder: a job names the documents, a plan works
 * out every replacement without writing, and WriteCopies or WriteInPlace then carries the plan
 * out. The plan has to come first, because a refusal in it must stop the writing before anything
 * reaches the disk. The tests read the written files back and compare text, memos, code list,
 * study and statistics with the originals, then undo the work by a reversed key or a restore
 * point. The last tests cover suggested names, the HTML report and equal results from any number
 * of threads.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

#include "TestSupport.h"
#include "formats/DocumentText.h"
#include "formats/Rtf.h"
#include "formats/TextFile.h"
#include "platform/Errors.h"
#include "platform/Memos.h"
#include "pseudonyms/Matcher.h"
#include "pseudonyms/Pseudonymise.h"
#include "pseudonyms/Suggestions.h"
#include "stats/Statistics.h"
#include "study/StudyFile.h"

namespace {

const TPseudonymKey Key = {{QStringLiteral("Maria Lopez"), QStringLiteral("[P1]"), true},
                           {QStringLiteral("Maria"), QStringLiteral("[P2]"), false},
                           {QStringLiteral("Leeds"), QStringLiteral("[City A]"), false}};

// Copies the string's memory as it stands, two bytes a character, behind the mark FF FE. That mark
// means low byte first, so the bytes agree with it on a little-endian machine.
QByteArray Utf16(const QString &s)
{
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

// A coded study: a UTF-16 text whose every replacement can be reversed, and a
// rich text with memos, a name in capitals, one across a line break and one in a
// coded segment; a code named after a place; an attribute holding a place.
struct StudyFixture {
    ScratchDir dir;
    QString study;
    QString textA = QStringLiteral("Interviewer: Where is Maria Lopez's house?\r\n"
                                   "A: In <place>Leeds</place>, LEEDS.\r\n");
    StudyFixture()
    {
        // The second code's name and description hold a key entry, and so does its tag in lower
        // case. Name and description are to be replaced, but the tag must stay, since the
        // documents are coded with it.
        WriteBytes(dir.path(QStringLiteral("codes.ini")),
                   "[Place]\r\nbegin=<place>\r\nend=</place>\r\ncolor=00FF00\r\n"
                   "[Leeds]\r\nbegin=<leeds>\r\nend=</leeds>\r\ncolor=0000FF\r\ndescription=people of Leeds\r\n");
        QDir().mkpath(dir.path(QStringLiteral("docs")));
        WriteBytes(dir.path(QStringLiteral("docs/a.txt")), Utf16(textA));
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("MARIA went to <leeds>Maria\nLopez in Leeds</leeds> today."));
        // Position 21 is the M after "<leeds>" and 41 is just past the s of "Leeds", so the memo
        // covers the text between the two tags. Changing the sentence above moves both numbers.
        AddMemo(doc, 21, 41, QStringLiteral("Maria Lopez lives in Leeds"));
        SetDocumentMemo(doc, QStringLiteral("About Maria."));
        WriteBytes(dir.path(QStringLiteral("docs/b.rtf")), WriteRtf(doc));
        TStudyFile s;
        study = dir.path(QStringLiteral("study.vstudy"));
        s.FilePath = study;
        s.CodeList = QStringLiteral("codes.ini");
        s.AddAttribute(QStringLiteral("site"));
        s.AddDocument(dir.path(QStringLiteral("docs/a.txt")));
        s.AddDocument(dir.path(QStringLiteral("docs/b.rtf")));
        // Documents[0] is a.txt because it was added first.
        s.Documents[0].SetValue(QStringLiteral("site"), QStringLiteral("Leeds"));
        WriteStudy(s, study);
    }
};

struct RichText {
    QString text;
    QStringList memos; // memo text: the text under it
    QString documentMemo;
};
RichText ReadRich(const QString &path)
{
    QTextDocument doc;
    ReadRtf(ReadBytes(path), doc);
    RichText r{doc.toPlainText(), {}, DocumentMemo(doc)};
    // The memo's positions can index the plain text because both count a paragraph's end as one
    // character.
    for (const TMemo &m : AllMemos(doc))
        r.memos.append(m.Text + u':' + r.text.mid(m.Start, m.End - m.Start));
    return r;
}

} // namespace

TEST(Pseudonymise, CopiesHoldNoOriginalAndKeepCodingAndMemosOnTheirText)
{
    StudyFixture f;
    const TPseudonymPlan plan = PlanPseudonyms(Key, StudyJob(f.study), 2);
    ASSERT_TRUE(plan.Refusals().isEmpty());
    // Counted per entry in the order of Key. Maria Lopez: once in a.txt, once in b.rtf, once in
    // its memo, 3. Maria: MARIA and the document memo, 2. Leeds: twice in a.txt, then once each in
    // b.rtf, its memo, the attribute, the code's name and its description, 7.
    EXPECT_EQ(plan.PerEntry, (QList<int>{3, 2, 7}));
    const QString out = f.dir.path(QStringLiteral("shared"));
    const TPseudonymWritten w = WriteCopies(plan, out);

    EXPECT_EQ(ReadBytes(f.dir.path(QStringLiteral("docs/a.txt"))), Utf16(f.textA)); // untouched
    EXPECT_TRUE(w.Report.endsWith(QStringLiteral("/shared-pseudonyms-report.csv")));
    EXPECT_FALSE(w.Report.startsWith(out + u'/'));
    // The scan ignores case, so the tag "<leeds>" is found too and has to be let through by InTag.
    // The report lies beside the folder and is not scanned.
    const QList<TRemaining> left = ScanForOriginals(Key, {out});
    for (const TRemaining &r : left)
        if (!r.InTag) // tags are kept as the code list has them
            ADD_FAILURE() << r.File.toStdString() << " " << r.Where.toStdString() << " " << r.Found.toStdString();

    const QString copyA = DecodeTextFile(ReadBytes(out + QStringLiteral("/docs/a.txt")));
    EXPECT_EQ(copyA, QStringLiteral("Interviewer: Where is [P1]'s house?\r\nA: In <place>[City A]</place>, [CITY A].\r\n"));
    const RichText b = ReadRich(out + QStringLiteral("/docs/b.rtf"));
    EXPECT_EQ(b.text, QStringLiteral("[P2] went to <leeds>[P1] in [City A]</leeds> today."));
    // The memo has to shrink with its text: 20 characters, line break included, become the 16 of
    // "[P1] in [City A]".
    EXPECT_EQ(b.memos, QStringList{QStringLiteral("[P1] lives in [City A]:[P1] in [City A]")});
    EXPECT_EQ(b.documentMemo, QStringLiteral("About [P2]."));

    // The study copy: the attribute and the code list's names are covered, the tags kept.
    const TStudyFile copy = ReadStudy(out + QStringLiteral("/study.vstudy"));
    EXPECT_EQ(copy.Documents[0].Value(QStringLiteral("site")), QStringLiteral("[City A]"));
    const QByteArray ini = ReadBytes(out + QStringLiteral("/codes.ini"));
    // The new name brings its own brackets, which must serve as the section's: "[[City A]]" would
    // not hold this text.
    EXPECT_TRUE(ini.contains("[City A]\r\nbegin=<leeds>")) << ini.constData();
    EXPECT_TRUE(ini.contains("description=people of [City A]"));

    // Statistics of the copy equal the original's with the replacements.
    TTagArray codes;
    TIniFile reader(f.dir.path(QStringLiteral("codes.ini")));
    ReadTagList(reader, codes);
    const TPseudonymMatcher m(Key);
    // The original is replaced in memory and counted with the original code list. The same list
    // serves for the copy, because only names changed there and the tags did not.
    const TStatArray want = ComputeStatistics(codes, PseudonymiseText(ReadDocumentText(f.dir.path(QStringLiteral("docs/b.rtf"))), m, nullptr, &codes).Text);
    const TStatArray got = ComputeStatistics(codes, ReadDocumentText(out + QStringLiteral("/docs/b.rtf")));
    ASSERT_EQ(got.size(), want.size());
    for (int i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].FreqList, want[i].FreqList);
}

TEST(Pseudonymise, ReverseKeyRestoresTheOriginalsByteForByteWhereUnique)
{
    StudyFixture f;
    // "[P2]" in capitals is still "[P2]", so it could only come back as "Maria". Both places are
    // in b.rtf, which is why a.txt alone is compared byte for byte below.
    const TPseudonymPlan plan = PlanPseudonyms(Key, StudyJob(f.study), 1);
    // MARIA became [P2], as did Maria; the line break inside a name is gone.
    EXPECT_EQ(plan.NotReversible(), 2);
    const QString out = f.dir.path(QStringLiteral("shared"));
    WriteCopies(plan, out);
    // The way back starts from the copied study, so its paths must lead to the copied documents.
    const TPseudonymPlan back = PlanPseudonyms(ReversedKey(Key), StudyJob(out + QStringLiteral("/study.vstudy")), 1);
    const QString again = f.dir.path(QStringLiteral("again"));
    WriteCopies(back, again);
    EXPECT_EQ(ReadBytes(again + QStringLiteral("/docs/a.txt")), Utf16(f.textA));
    EXPECT_EQ(ReadRich(again + QStringLiteral("/docs/b.rtf")).memos,
              QStringList{QStringLiteral("Maria Lopez lives in Leeds:Maria Lopez in Leeds")});
}

TEST(Pseudonymise, InPlaceKeepsARestorePointAndRefusalsWriteNothing)
{
    StudyFixture f;
    const QByteArray a = ReadBytes(f.dir.path(QStringLiteral("docs/a.txt")));
    const QByteArray b = ReadBytes(f.dir.path(QStringLiteral("docs/b.rtf")));
    const TPseudonymWritten w = WriteInPlace(PlanPseudonyms(Key, StudyJob(f.study)));
    EXPECT_TRUE(w.RestorePoint.contains(QStringLiteral("/.velmora-restore/")));
    // RestorePoint ends with a slash, as the file name is added to it directly.
    EXPECT_EQ(w.HtmlReport, w.RestorePoint + QStringLiteral("pseudonyms-report.html"));
    EXPECT_TRUE(ReadBytes(w.HtmlReport).contains("<td>[City A]</td>"));
    for (const TRemaining &r : ScanForOriginals(Key, {f.dir.path(QStringLiteral("docs"))}))
        EXPECT_TRUE(r.InTag) << r.Found.toStdString();
    RestorePseudonyms(w.RestorePoint);
    EXPECT_EQ(ReadBytes(f.dir.path(QStringLiteral("docs/a.txt"))), a);
    EXPECT_EQ(ReadBytes(f.dir.path(QStringLiteral("docs/b.rtf"))), b);

    // "Maria <place>Lopez" : the tag cuts the name, so nothing at all is written.
    WriteBytes(f.dir.path(QStringLiteral("docs/a.txt")), Utf16(QStringLiteral("Maria <place>Lopez</place>\r\n")));
    const TPseudonymPlan cut = PlanPseudonyms(Key, StudyJob(f.study));
    ASSERT_EQ(cut.Refusals().size(), 1);
    EXPECT_THROW(WriteCopies(cut, f.dir.path(QStringLiteral("none"))), EPlatformError);
    // Copies into the folder of the originals would replace them: nothing is written.
    const QByteArray studyBytes = ReadBytes(f.study);
    // Puts back the text without a cut name, so that the next exception comes from the target
    // folder and not from a refusal.
    WriteBytes(f.dir.path(QStringLiteral("docs/a.txt")), a);
    EXPECT_THROW(WriteCopies(PlanPseudonyms(Key, StudyJob(f.study)), QFileInfo(f.study).absolutePath()), EPlatformError);
    EXPECT_EQ(ReadBytes(f.dir.path(QStringLiteral("docs/a.txt"))), a);
    EXPECT_EQ(ReadBytes(f.study), studyBytes);
    TPseudonymJob one;
    // A job without a study puts its copy straight into the target folder, as the HTML report test
    // below shows, so "docs" would receive a.txt on top of itself.
    one.Documents = {f.dir.path(QStringLiteral("docs/a.txt"))};
    EXPECT_THROW(WriteCopies(PlanPseudonyms(Key, one), f.dir.path(QStringLiteral("docs"))), EPlatformError);
    EXPECT_EQ(ReadBytes(f.dir.path(QStringLiteral("docs/a.txt"))), a);
    EXPECT_FALSE(QDir(f.dir.path(QStringLiteral("none"))).exists(QStringLiteral("docs")));
    EXPECT_EQ(ReadBytes(f.dir.path(QStringLiteral("docs/b.rtf"))), b);
}

TEST(Pseudonymise, SuggestionsAreListedWithCountsAndNeverApplied)
{
    TSuggester s({{QStringLiteral("Leeds"), QStringLiteral("[City A]"), false}}, {});
    s.Add(QStringLiteral("Anna: We met Tom Baker in Leeds. Then Tom Baker left.\r\n"
                         "Anna: Mail anna@example.org or call +44 113 496 0000 on 3 March 2024.\r\n"
                         "Ben: <York>fine</York>\r\n"));
    QStringList got;
    for (const TSuggestion &x : s.Result())
        got.append(QStringLiteral("%1 %2 %3").arg(x.Kind, x.Text).arg(x.Count));
    // Higher counts come first; equal counts follow the text by character code: "+", "3", "B",
    // "a". Leeds is missing because the key has it already, and York because it stands only in a
    // tag.
    EXPECT_EQ(got, (QStringList{QStringLiteral("speaker Anna 2"), QStringLiteral("name Tom Baker 2"),
                                QStringLiteral("phone +44 113 496 0000 1"), QStringLiteral("date 3 March 2024 1"),
                                QStringLiteral("speaker Ben 1"), QStringLiteral("e-mail anna@example.org 1")}));
}

TEST(Pseudonymise, SuggestionsFindNamesWrittenInCapitals)
{
    TSuggester s({}, {});
    // Both spellings of Tom Baker count as one name, shown as first met. ANNA LEE is a name of her
    // own beside the speaker ANNA.
    s.Add(QStringLiteral("We met TOM BAKER at the NHS.\r\nANNA: Then Tom Baker left. ANNA LEE came.\r\n"));
    QStringList got;
    for (const TSuggestion &x : s.Result())
        got.append(QStringLiteral("%1 %2 %3").arg(x.Kind, x.Text).arg(x.Count));
    // One name in any case; an abbreviation alone and the speaker's label are not names.
    EXPECT_EQ(got, (QStringList{QStringLiteral("name TOM BAKER 2"), QStringLiteral("speaker ANNA 1"),
                                QStringLiteral("name ANNA LEE 1")}));
}

TEST(Pseudonymise, HtmlReportBesideTheCsvEscapesWhatTheTextsHold)
{
    ScratchDir dir;
    const QString doc = dir.path(QStringLiteral("a&b.txt"));
    WriteBytes(doc, "Maria <b>said</b> \"Leeds & more\" <script>x</script>\r\n");
    TPseudonymJob job;
    job.Documents = {doc};
    // The replacement is itself markup, so the report has to escape the key's cells as well as the
    // texts and the file names.
    const TPseudonymKey key = {{QStringLiteral("Maria"), QStringLiteral("<i>P1</i>"), false},
                               {QStringLiteral("Leeds"), QStringLiteral("[City A]"), false}};
    const TPseudonymWritten w = WriteCopies(PlanPseudonyms(key, job), dir.path(QStringLiteral("out")));
    EXPECT_EQ(w.HtmlReport, dir.path(QStringLiteral("out-pseudonyms-report.html")));
    EXPECT_EQ(w.Files, QStringList{dir.path(QStringLiteral("out/a&b.txt"))});
    const QString html = QString::fromUtf8(ReadBytes(w.HtmlReport));
    EXPECT_TRUE(html.contains(QStringLiteral("2 places replaced in 1 file;")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>&lt;i&gt;P1&lt;/i&gt;</td>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("a&amp;b.txt")));
    EXPECT_TRUE(html.contains(QStringLiteral("&quot;Leeds &amp; more&quot;")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    // This holds for the whole page, so the report's own markup may not use a plain b tag either.
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
}

TEST(Pseudonymise, OneThreadAndEveryCorePlanTheSame)
{
    ScratchDir dir;
    TPseudonymJob job;
    for (int i = 0; i < 12; ++i) {
        const QString doc = dir.path(QStringLiteral("d%1.txt").arg(i));
        // Document i repeats the two lines i + 1 times, and the encodings alternate, so the
        // threads finish at different times. Each repeat has four plain finds, Maria Lopez, Leeds,
        // MARIA and leeds, which leaves the fifth place at "Maria <y>Lopez". The "[P2]" in it
        // gives the Already lists something to compare.
        const QString text = QStringLiteral("Maria Lopez's <x>Leeds</x> %1\r\nMARIA met [P2] in leeds, Maria <y>Lopez</y>\r\n")
                                 .repeated(i + 1);
        WriteBytes(doc, (i % 2 ? text.toUtf8() : Utf16(text)));
        job.Documents.append(doc);
    }
    // A thread count of 1 is the measure, and 0 takes every core.
    const TPseudonymPlan one = PlanPseudonyms(Key, job, 1), every = PlanPseudonyms(Key, job, 0);
    ASSERT_EQ(one.Documents.size(), every.Documents.size());
    for (qsizetype d = 0; d < one.Documents.size(); ++d) {
        EXPECT_EQ(one.Documents[d].Bytes, every.Documents[d].Bytes);
        EXPECT_EQ(one.Documents[d].Refusals.size(), every.Documents[d].Refusals.size());
        EXPECT_EQ(one.Documents[d].Already.size(), every.Documents[d].Already.size());
    }
    // The reports join all documents, so equal bytes also prove that the order does not depend on
    // which thread ended first.
    const QByteArray report = ReportBytes(one);
    EXPECT_EQ(report, ReportBytes(every));
    EXPECT_EQ(ReportHtmlBytes(one), ReportHtmlBytes(every));
    EXPECT_EQ(one.PerEntry, every.PerEntry);
    // "Maria <y>Lopez" refused, five places, in each of 1 + 2 + ... + 12 repeats.
    EXPECT_EQ(one.Refusals().size(), 78);
    EXPECT_EQ(one.Places().size(), 78 * 5);
}
