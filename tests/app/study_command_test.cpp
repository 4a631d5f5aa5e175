// The Study drop-down's commands on the real window, with scripted dialogs.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include "Child.h"
#include "FormFixture.h"
#include "app/SegmentsPane.h"
#include "app/AgreementDialog.h"
#include "editor/DocumentFiles.h"
#include "headless/Headless.h"
#include "study/Attributes.h"
#include "study/StudyFile.h"
#include "codelist/TagInfo.h"
#include "formats/TextFile.h"

namespace {

const char *codeList = "[Praise]\nbegin=<prs>\nend=</prs>\ncolor=2E8B57\n[-]\n"
                       "[Family]\nbegin=<fam>\nend=</fam>\n"
                       "[\xE5\xAE\xB6\xE5\xBA\xAD]\nbegin=<jt>\nend=</jt>\ncolor=B7950B\n";

class StudyCommand : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        for (const char *name : {"study.tpl", "agreement.tpl"})
            QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/") + name, dir.path(name));
        chooseSeveral();
        codes = writeFile("codes.ini", codeList);
        SetSegmentThresholdScript(&threshold);
    }
    void TearDown() override
    {
        SetSegmentThresholdScript(nullptr);
        FormTest::TearDown();
    }
    void run(const char *action, const QStringList &documents, const QStringList &codeLists)
    {
        choices = {documents, codeLists};
        QAction *a = Child<QMenu>(*form, "mnuStudy")->findChild<QAction *>(action);
        ASSERT_TRUE(a) << action;
        a->trigger();
    }
    QString csv(const char *name) { return QString::fromUtf8(ReadBytes(dir.path(name))); }

    // The overlap dialog before Coder Agreement: thresholds asked, answered with its value.
    QList<int> thresholdsAsked;
    int thresholdAnswer = 0; // 0: keep the value shown
    std::function<bool(int &)> threshold = [this](int &percent) {
        thresholdsAsked.append(percent);
        if (thresholdAnswer < 0)
            return false;
        if (thresholdAnswer > 0)
            percent = thresholdAnswer;
        return true;
    };
    QString codes;
    Viewer viewer{&messages};
};

} // namespace

TEST_F(StudyCommand, StatisticsOverEnglishAndChineseDocuments)
{
    const QStringList docs = {
        writeFile("en.txt", "I: <fam>My mother</fam> was <prs>helpful</prs>.\r\nR: <prs>Helpful</prs>, yes."),
        writeFile("zh.txt", "\xEF\xBB\xBF<jt>\xE5\xA6\x88\xE5\xA6\x88</jt>\xE4\xB8\x80\xE7\x9B\xB4"
                            "<jt><prs>\xE5\xBE\x88\xE5\xA5\xBD</prs></jt>"),
        // Read as Open File reads RTF: 妈妈 as Unicode escapes.
        writeFile("zh.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 <jt>\\u22920?\\u22920?</jt>\\par}"),
    };
    run("actStudyStatistics", docs, {codes});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(" second(s) used.")) << messages[0].toStdString();
    ASSERT_EQ(viewer.opened.size(), 1);
    EXPECT_EQ(viewer.opened[0], QUrl::fromLocalFile(dir.path("study.htm")));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(Tags.isEmpty()); // the loaded code list is not touched

    // The documents dialog chooses several files; the code list dialog one.
    ASSERT_EQ(shownDialogs.size(), 2);
    EXPECT_TRUE(shownDialogs[0].MultiSelect);
    EXPECT_EQ(shownDialogs[0].Filter, DocumentFilter);
    EXPECT_FALSE(shownDialogs[1].MultiSelect);
    EXPECT_TRUE(shownDialogs[1].Filter.contains("*.ini"));

    const QString table = csv("study.csv");
    EXPECT_TRUE(table.contains("No.,Code,en.txt,zh.txt,zh.rtf,Total\r\n"
                               "1,Praise,2,1,0,3\r\n"
                               "2,Family,1,0,0,1\r\n" +
                               QString::fromUtf8("3,\xE5\xAE\xB6\xE5\xBA\xAD,0,2,1,3\r\n")))
        << table.toStdString();
    EXPECT_TRUE(table.contains(QString::fromUtf8("3,\xE5\xAE\xB6\xE5\xBA\xAD,\xE5\xA6\x88\xE5\xA6\x88,2,2\r\n")));
    EXPECT_TRUE(table.contains("1,Praise,Helpful,2,1\r\n") || table.contains("1,Praise,helpful,2,1\r\n"));
    // 很好 is coded Praise inside 家庭: each one's segment meets the other's.
    EXPECT_TRUE(table.contains(QString::fromUtf8("1,Praise,,0,1\r\n")));
    const QString html = DecodeTextFile(ReadBytes(dir.path("study.htm")));
    EXPECT_TRUE(html.contains(QString::fromUtf8("<td class=\"n\">\xE5\xAE\xB6\xE5\xBA\xAD</td>")));

    // The next time the dialogs open in the folder of the files chosen last.
    run("actStudyStatistics", {}, {});
    EXPECT_EQ(shownDialogs[2].InitialDir, dir.path());
    EXPECT_EQ(messages.size(), 1);
}

// Without a study, the dialogs first open where the open document and the loaded
// code list are.
TEST_F(StudyCommand, DialogsFirstOpenBesideTheOpenDocument)
{
    QDir().mkpath(dir.path("work"));
    QDir().mkpath(dir.path("lists"));
    open(writeFile("work/talk.txt", "I: <prs>fine</prs>"));
    loadCodesFile(writeFile("lists/codes.ini", "[Praise]\nbegin=<prs>\nend=</prs>\n"));
    shownDialogs.clear();
    run("actStudyStatistics", {dir.path("work/talk.txt")}, {dir.path("lists/codes.ini")});
    ASSERT_GE(shownDialogs.size(), 2);
    EXPECT_EQ(QDir(shownDialogs[0].InitialDir), QDir(dir.path("work")));
    EXPECT_EQ(QDir(shownDialogs[1].InitialDir), QDir(dir.path("lists")));
}

TEST_F(StudyCommand, DocumentThatCannotBeReadNamesIt)
{
    const QString good = writeFile("a.txt", "<prs>x</prs>");
    const QString missing = dir.path("gone.txt");
    run("actStudyStatistics", {good, missing, good}, {codes});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(missing)) << messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path("study.htm")));
    EXPECT_TRUE(viewer.opened.isEmpty());
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(StudyCommand, CancelNoCodesOrNoTemplate)
{
    const QString doc = writeFile("a.txt", "<prs>x</prs>");
    run("actStudyStatistics", {}, {codes});  // cancelled documents
    run("actStudyStatistics", {doc}, {});    // cancelled code list
    run("actCoderAgreement", {doc}, {});
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_GE(shownDialogs.size(), 2);
    EXPECT_TRUE(shownDialogs[shownDialogs.size() - 2].Title.startsWith("Coder agreement"));
    EXPECT_EQ(shownDialogs.back().Title, "Code list");
    run("actStudyStatistics", {doc}, {writeFile("none.ini", "[-]\n")});
    EXPECT_EQ(messages.value(0), "The code list holds no codes to count.");
    QFile::remove(dir.path("study.tpl"));
    run("actStudyStatistics", {doc}, {codes});
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(dir.path("study.tpl"))) << messages[1].toStdString();
    EXPECT_TRUE(viewer.opened.isEmpty());
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(StudyCommand, AgreementOfTwoCodersOnEnglishAndChinese)
{
    const QString one = writeFile("coder1.txt", "R: <fam>My mother</fam> found me a job.\r\n"
                                                "R: <jt>\xE6\x88\x91\xE5\xA6\x88\xE5\xA6\x88</jt>\xE5\xB8\xAE\xE6\x88\x91");
    const QString two = writeFile("coder2.txt", "R: My <fam>mother</fam> found me a job.\r\n"
                                                "R: \xE6\x88\x91<jt>\xE5\xA6\x88\xE5\xA6\x88</jt>\xE5\xB8\xAE\xE6\x88\x91");
    run("actCoderAgreement", {one, two}, {codes});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(" second(s) used.")) << messages[0].toStdString();
    ASSERT_EQ(viewer.opened.size(), 1);
    EXPECT_EQ(viewer.opened[0], QUrl::fromLocalFile(dir.path("agreement.htm")));
    const QString table = csv("agreement.csv");
    // 28 + 8 characters and two line breaks (a text file's last line ends in one, as
    // in the editor). Family: 9 against 6, so 35 of 38 agree; chance 9*6 + 29*32 = 982
    // of 38^2, kappa (35*38 - 982) / (38^2 - 982).
    EXPECT_TRUE(table.contains("Agreement over 38 characters\r\n")) << table.toStdString();
    EXPECT_TRUE(table.contains("2,Family,<fam>...</fam>,9,6,6,92.11,0.753\r\n")) << table.toStdString();
    EXPECT_TRUE(table.contains("1,4,Family,1,3,My \r\n"));
    EXPECT_TRUE(table.contains(QString::fromUtf8("2,4,\xE5\xAE\xB6\xE5\xBA\xAD,1,1,\xE6\x88\x91\r\n")));
    EXPECT_TRUE(form->isEnabled());
}

// The speakers of the first version are offered, the likely ones ticked; only
// the respondent's turns count once the box is ticked.
TEST_F(StudyCommand, AgreementOnlyOverChosenSpeakersTurns)
{
    const QString one = writeFile("one.txt", "I: <fam>My mother</fam>?\r\nR: <fam>My mother</fam> helped.\r\nR: Yes.\r\n");
    const QString two = writeFile("two.txt", "I: My mother?\r\nR: <fam>My mother</fam> helped.\r\nR: Yes.\r\n");
    TAgreementQuestion asked;
    std::function<bool(TAgreementQuestion &)> answer = [&](TAgreementQuestion &q) {
        asked = q;
        q.OnlySpeakers = true;
        q.Chosen = {"R"};
        return true;
    };
    SetAgreementScript(&answer);
    run("actCoderAgreement", {one, two}, {codes});
    SetAgreementScript(nullptr);
    EXPECT_EQ(asked.Speakers, (QStringList{"I", "R"}));
    EXPECT_EQ(asked.Notes, (QStringList{"used once", ""}));
    EXPECT_EQ(asked.Chosen, QStringList{"R"});
    // R's own text: "My mother helped." and "Yes.", each with its line break.
    const QString table = csv("agreement.csv");
    EXPECT_TRUE(table.contains("Agreement over 23 characters\r\n")) << table.toStdString();
    EXPECT_TRUE(table.contains("2,Family,<fam>...</fam>,9,9,9,100.00,1.000\r\n")) << table.toStdString();
    // Ticked with nobody chosen, nothing is compared.
    std::function<bool(TAgreementQuestion &)> nobody = [](TAgreementQuestion &q) {
        q.OnlySpeakers = true;
        q.Chosen.clear();
        return true;
    };
    SetAgreementScript(&nobody);
    messages.clear();
    QFile::remove(dir.path("agreement.csv"));
    run("actCoderAgreement", {one, two}, {codes});
    SetAgreementScript(nullptr);
    EXPECT_EQ(messages, QStringList{"Tick at least one speaker whose turns are compared."});
    EXPECT_FALSE(QFile::exists(dir.path("agreement.csv")));
    // Without the box every character counts, and the interviewer's turn differs.
    run("actCoderAgreement", {one, two}, {codes});
    EXPECT_TRUE(csv("agreement.csv").contains("Agreement over 43 characters\r\n")) << csv("agreement.csv").toStdString();
}

TEST_F(StudyCommand, AgreementNeedsTwoVersionsOfTheSameText)
{
    const QString one = writeFile("1.txt", "first line\r\nR: <prs>good</prs> work");
    const QString two = writeFile("2.txt", "first line\r\nR: <prs>good</prs> word");
    run("actCoderAgreement", {one, two}, {codes});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("line 2, column 12")) << messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path("agreement.htm")));
    run("actCoderAgreement", {one}, {codes});
    run("actCoderAgreement", {one, two, one}, {codes});
    EXPECT_EQ(messages.mid(1), (QStringList{"Choose two coded versions of the same document (1 chosen).",
                                            "Choose two coded versions of the same document (3 chosen)."}));
    EXPECT_TRUE(viewer.opened.isEmpty());
    EXPECT_TRUE(form->isEnabled());
}

// The report makes the command: a table that cannot be written (a folder in its
// place) is told on its own, after the time message and the opened report.
TEST_F(StudyCommand, TableThatCannotBeWrittenIsToldAfterTheReport)
{
    const QString one = writeFile("1.txt", "R: <prs>good</prs> work");
    const QString two = writeFile("2.txt", "R: <prs>good work</prs>");
    const struct {
        const char *action, *name;
    } cases[] = {{"actStudyStatistics", "study"}, {"actCoderAgreement", "agreement"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        viewer.opened.clear();
        viewer.messagesWhenOpened.clear();
        const QString table = dir.path(QString::fromLatin1(c.name) + ".csv");
        QDir().mkpath(table);
        run(c.action, {one, two}, {codes});
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(messages[0].endsWith(" second(s) used.")) << messages[0].toStdString();
        EXPECT_EQ(messages[1].toStdString(), "Cannot write file \"" + table.toStdString() + "\". Is a directory.");
        const QString report = dir.path(QString::fromLatin1(c.name) + ".htm");
        EXPECT_EQ(viewer.opened, QList<QUrl>{QUrl::fromLocalFile(report)});
        EXPECT_EQ(viewer.messagesWhenOpened, QList<qsizetype>{1});
        EXPECT_TRUE(ReadBytes(report).startsWith("\xFF\xFE"));
        EXPECT_TRUE(form->isEnabled());
    }
}

// Three coders: every pair, alpha over all, the overlap asked for segment matching;
// then the differences go to adjudication.
TEST_F(StudyCommand, AgreementOfThreeCodersAndTheOverlapAsked)
{
    const QString one = writeFile("c1.txt", "R: <fam>My mother</fam> found me a job.");
    const QString two = writeFile("c2.txt", "R: My <fam>mother</fam> found me a job.");
    const QString three = writeFile("c3.txt", "R: <fam>My mother</fam> found <prs>me a job</prs>.");
    run("actAdjudicate", {}, {});
    EXPECT_EQ(messages.value(0), "Run Coder Agreement first: its differences are what is adjudicated.");

    thresholdAnswer = -1; // cancelled: nothing is counted
    run("actCoderAgreement", {one, two, three}, {codes});
    EXPECT_EQ(thresholdsAsked, QList<int>{90});
    EXPECT_FALSE(QFileInfo::exists(dir.path("agreement.csv")));

    thresholdAnswer = 60;
    run("actCoderAgreement", {one, two, three}, {codes});
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].endsWith(" second(s) used.")) << messages[1].toStdString();
    const QString table = csv("agreement.csv");
    EXPECT_TRUE(table.contains("Versions\r\nVersion,Document\r\n1," + one + "\r\n2," + two + "\r\n3," + three + "\r\n"));
    EXPECT_TRUE(table.contains("Versions 1 and 3: agreement over 29 characters\r\n"
                               "No.,Code,Tags,Characters coded in 1,Characters coded in 3,"))
        << table.toStdString();
    // 28 characters and the line break. Family: 9, 6, 9 characters; 1 and 3 agree
    // on it; Praise only 3 codes: 21 of 29 agree, chance 0*8 + 29*21, kappa 0.
    EXPECT_TRUE(table.contains("2,Family,<fam>...</fam>,9,9,9,100.00,1.000\r\n"));
    EXPECT_TRUE(table.contains("1,Praise,<prs>...</prs>,0,8,0,72.41,0.000\r\n"));
    // Versions 1 and 2 on Family: 20 units by none, 3 by one, 6 by both; 58 values,
    // 15 ones, o01 = 3: alpha 1 - 57*3 / (15*43). Over the 9 coded: 6 of 9 agree.
    EXPECT_TRUE(table.contains("1,2,89.66,0.734,66.67,0.000,0.735,"));
    EXPECT_TRUE(table.contains("All 3 versions: alpha over 29 characters; segments matched at 60 % of the longer\r\n"));
    // Every Family segment matches another at 60 % (6 of 9); Praise's matches none.
    EXPECT_TRUE(table.contains("2,Family,<fam>...</fam>,9,")) << table.toStdString();
    EXPECT_TRUE(table.contains(",1,1,1,1,1,1,100.00\r\n"));
    EXPECT_TRUE(table.contains("Line,Column,Code,Coded in,Characters,Text\r\n1,4,Family,1 3,3,My \r\n"));
    const QString html = DecodeTextFile(ReadBytes(dir.path("agreement.htm")));
    EXPECT_TRUE(html.contains("<td class=\"d\">c3.txt</td>"));
    EXPECT_TRUE(html.contains("Versions 1 and 3, per code"));
    EXPECT_FALSE(html.contains("{@"));

    // The next time the overlap chosen last is shown.
    thresholdAnswer = 0;
    run("actCoderAgreement", {one, two}, {codes});
    EXPECT_EQ(thresholdsAsked, (QList<int>{90, 90, 60}));
    EXPECT_TRUE(csv("agreement.csv").contains("Agreement over 29 characters\r\n"));
}

// By attribute: documents, code list, then the attributes table; the table and
// report add segments and documents per value. Cancelling the table counts nothing.
TEST_F(StudyCommand, StatisticsByAttribute)
{
    const QStringList docs = {
        writeFile("en.txt", "I: <fam>My mother</fam> was <prs>helpful</prs>."),
        writeFile("zh.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 <jt>\\u22920?\\u22920?</jt>\\par}"),
        writeFile("other.txt", "<prs>good</prs>"),
    };
    const QString table = writeFile("attributes.csv", "\xEF\xBB\xBF" "Document,Site,Language\r\n"
                                                      "en.txt,Leeds,English\r\n"
                                                      "zh.rtf,\xE5\x8C\x97\xE4\xBA\xAC,Chinese\r\n");
    choices = {docs, {codes}, {}};
    Child<QMenu>(*form, "mnuStudy")->findChild<QAction *>("actStudyAttributes")->trigger();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.path("study.csv")));
    ASSERT_EQ(shownDialogs.size(), 3);
    EXPECT_TRUE(shownDialogs[2].Title.startsWith("Attributes table")) << shownDialogs[2].Title.toStdString();

    choices = {docs, {codes}, {table}};
    Child<QMenu>(*form, "mnuStudy")->findChild<QAction *>("actStudyAttributes")->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(" second(s) used.")) << messages[0].toStdString();
    const QString csvText = csv("study.csv");
    EXPECT_TRUE(csvText.contains("No.,Code,en.txt,zh.rtf,other.txt,Total\r\n1,Praise,1,0,1,2\r\n")) << csvText.toStdString();
    EXPECT_TRUE(csvText.contains("By document attribute\r\n"
                                 "No.,Code,Attribute,Value,Documents with the value,Segments,Documents\r\n"
                                 "1,Praise,Site,Leeds,1,1,1\r\n" +
                                 QString::fromUtf8("1,Praise,Site,\xE5\x8C\x97\xE4\xBA\xAC,1,0,0\r\n") +
                                 "1,Praise,Site,(no value),1,1,1\r\n"
                                 "1,Praise,Language,English,1,1,1\r\n"))
        << csvText.toStdString();
    EXPECT_TRUE(csvText.contains(QString::fromUtf8("3,\xE5\xAE\xB6\xE5\xBA\xAD,Language,Chinese,1,1,1\r\n")));
    EXPECT_TRUE(DecodeTextFile(ReadBytes(dir.path("study.htm"))).contains("By document attribute"));

    // A table without attributes is told, naming it.
    const QString bad = writeFile("bad.csv", "Document\r\nen.txt\r\n");
    choices = {docs, {codes}, {bad}};
    Child<QMenu>(*form, "mnuStudy")->findChild<QAction *>("actStudyAttributes")->trigger();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(bad)) << messages[1].toStdString();
    EXPECT_TRUE(form->isEnabled());
    // The plain command asks for no table and writes none.
    choices = {docs, {codes}};
    run("actStudyStatistics", docs, {codes});
    EXPECT_FALSE(csv("study.csv").contains("By document attribute"));
}

// The segments pane over several documents: a row opens its document at the
// segment, after "Save the file?" when the open one has unsaved coding.
TEST_F(StudyCommand, SegmentsOverDocumentsOpenTheirDocumentAtTheSegment)
{
    const QStringList docs = {writeFile("en.txt", "I: <fam>My mother</fam> was <prs>helpful</prs>.\r\n"),
                              writeFile("zh.txt", "\xEF\xBB\xBF<jt>\xE5\xA6\x88\xE5\xA6\x88</jt>\xE4\xB8\x80\xE7\x9B\xB4\r\n")};
    form->OpenFiles({docs[0], codes});
    form->Editor().Select(0, 0);
    form->Editor().SetSelText("x");
    ASSERT_TRUE(form->State().Unsaved());
    run("actStudySegments", docs, {codes});
    TSegmentsPane &pane = form->SegmentsPane();
    EXPECT_TRUE(pane.isVisible());
    TSegmentsModel *model = pane.Model();
    ASSERT_TRUE(model->SeveralDocuments());
    ASSERT_EQ(model->rowCount(), 3);
    int chinese = -1;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->PathAt(row) == docs[1])
            chinese = row;
    ASSERT_GE(chinese, 0);
    // A closed box keeps the unsaved document; No opens the other one at the segment.
    confirms = {TAnswer::Closed, TAnswer::No};
    pane.ActivateRow(chinese);
    EXPECT_EQ(form->State().DocumentPath(), docs[0]);
    pane.ActivateRow(chinese);
    EXPECT_EQ(confirmTexts, (QStringList{"Save the file?", "Save the file?"}));
    EXPECT_EQ(form->State().DocumentPath(), docs[1]);
    EXPECT_EQ(form->Editor().SelText(), QString::fromUtf8("<jt>\xE5\xA6\x88\xE5\xA6\x88</jt>"));
}

// The same commands without a window write the same files, from the files named or
// from a study; a fault is a message and exit status 1.
TEST_F(StudyCommand, WithoutAWindowTheSameFilesComeOut)
{
    const QStringList docs = {
        writeFile("en.txt", "I: <fam>My mother</fam> was <prs>helpful</prs>.\r\nR: <prs>Helpful</prs>, yes."),
        writeFile("zh.txt", "\xEF\xBB\xBF<jt>\xE5\xA6\x88\xE5\xA6\x88</jt>\xE4\xB8\x80\xE7\x9B\xB4"
                            "<jt><prs>\xE5\xBE\x88\xE5\xA5\xBD</prs></jt>"),
    };
    const QString table = writeFile("attributes.csv", "file,site\nen.txt,Leeds\nzh.txt,\xE5\x8C\x97\xE4\xBA\xAC\n");
    QDir().mkpath(dir.path("out"));
    struct Case {
        const char *action, *command;
        QStringList files;
    } cases[] = {
        {"actStudyStatistics", "statistics", {"study.htm", "study.csv"}},
        {"actStudyAttributes", "by-attribute", {"study.htm", "study.csv"}},
        {"actCoderAgreement", "agreement", {"agreement.htm", "agreement.csv"}},
    };
    for (const Case &c : cases) {
        choices = {docs, {codes}, {table}};
        QAction *a = Child<QMenu>(*form, "mnuStudy")->findChild<QAction *>(c.action);
        ASSERT_TRUE(a);
        a->trigger();
        THeadlessRun run{c.command, QString(), docs, codes, table, dir.path("out")};
        if (QString(c.command) == "agreement") {
            // Two versions of one text.
            const QStringList versions = {writeFile("v1.txt", "A <prs>good</prs> day."),
                                          writeFile("v2.txt", "A <prs>good day</prs>.")};
            choices = {versions, {codes}};
            a->trigger();
            run.documents = versions;
        }
        EXPECT_EQ(RunHeadless(run), 0) << c.command;
        for (const QString &f : c.files)
            EXPECT_EQ(ReadBytes(dir.path("out/" + f)), ReadBytes(dir.path(f))) << c.command << " " << f.toStdString();
        // What the report links to comes out too: its charts as files, the study's
        // pages of segments.
        const QString base = QFileInfo(c.files[0]).completeBaseName();
        const auto linked = [&](const QString &folder) {
            QStringList files;
            for (const QFileInfo &f : QDir(folder).entryInfoList({base + "-*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
                files << f.fileName();
                if (f.isDir())
                    for (const QString &page : QDir(f.filePath()).entryList(QDir::Files))
                        files << f.fileName() + "/" + page;
            }
            files.sort();
            return files;
        };
        const QStringList written = linked(dir.path(""));
        EXPECT_EQ(linked(dir.path("out")), written) << c.command;
        EXPECT_FALSE(written.isEmpty()) << c.command;
        for (const QString &f : written) {
            if (QFileInfo(dir.path(f)).isFile()) {
                EXPECT_EQ(ReadBytes(dir.path("out/" + f)), ReadBytes(dir.path(f))) << f.toStdString();
            }
        }
    }

    // From a study: its documents, code list and attributes.
    TStudyFile study;
    study.FilePath = dir.path("s.vstudy");
    for (const QString &d : docs)
        study.AddDocument(d);
    study.CodeList = study.Stored(codes);
    ImportAttributes(study, ReadAttributeTable(table));
    WriteStudy(study, study.FilePath);
    QDir().mkpath(dir.path("fromstudy"));
    EXPECT_EQ(RunHeadless({"by-attribute", study.FilePath, {}, {}, {}, dir.path("fromstudy")}), 0);
    choices = {docs, {codes}, {table}};
    Child<QMenu>(*form, "mnuStudy")->findChild<QAction *>("actStudyAttributes")->trigger();
    EXPECT_EQ(ReadBytes(dir.path("fromstudy/study.csv")), ReadBytes(dir.path("study.csv")));
    EXPECT_EQ(RunHeadless({"segments", study.FilePath, {}, {}, {}, dir.path("fromstudy")}), 0);
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(dir.path("fromstudy/segments.csv"))).contains("My mother"));
    EXPECT_EQ(RunHeadless({"export-project", study.FilePath, {}, {}, {}, dir.path("fromstudy")}), 0);
    EXPECT_TRUE(QFileInfo(dir.path("fromstudy/s.qdpx")).size() > 0);

    // Faults: a missing document, no code list, an unknown folder.
    QFile::remove(docs[1]);
    EXPECT_EQ(RunHeadless({"statistics", study.FilePath, {}, {}, {}, dir.path("fromstudy")}), 1);
    EXPECT_EQ(RunHeadless({"statistics", QString(), {docs[0]}, QString(), {}, dir.path("fromstudy")}), 1);
    EXPECT_EQ(RunHeadless({"statistics", QString(), {docs[0]}, codes, {}, dir.path("nowhere")}), 1);
}
