// A study in the window, with scripted dialogs: making and opening it, the
// documents pane, the Study commands on its files, and what follows the open
// document.
#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <sys/stat.h>

#include "FormFixture.h"
#include "app/AgreementDialog.h"
#include "app/DocumentCommands.h"
#include "editor/DocumentFiles.h"
#include "app/DocumentsPane.h"
#include "headless/Headless.h"
#include "app/SegmentsPane.h"
#include "app/StartView.h"
#include "app/StudyWindow.h"
#include "app/WindowState.h"
#include "exchange/Exchange.h"
#include "editor/RichEdit.h"
#include "study/StudyDocuments.h"
#include "study/StudyFile.h"

namespace {

void waitForCounts(const TStudyDocumentsModel &model)
{
    while (model.Counting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

class StudyWindowTest : public FormTest {
protected:
    void SetUp() override
    {
        TStudyWindow::SetSettingsFile(dir.path("settings.ini"));
        FormTest::SetUp();
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/study.tpl"), dir.path("study.tpl"));
        chooseSeveral();
        QDir().mkpath(dir.path("study"));
    }
    void TearDown() override
    {
        FormTest::TearDown();
        TStudyWindow::SetSettingsFile(QString());
    }
    TStudyWindow &study() { return form->StudyWindow(); }
    void trigger(const char *action)
    {
        auto *a = form->findChild<QAction *>(QLatin1String(action));
        ASSERT_TRUE(a) << action;
        a->trigger();
    }
    // A study in dir/study of documents name=text, with the code list and a "site" attribute.
    QString makeStudy(const QList<std::pair<QString, QByteArray>> &documents)
    {
        TStudyFile s;
        s.FilePath = dir.path("study/s.vstudy");
        s.CodeList = s.Stored(writeFile("study/codes.ini", "[A]\nbegin=<a>\nend=</a>\n[B]\nbegin=<b>\nend=</b>\n"));
        s.AddAttribute("site");
        for (const auto &[name, bytes] : documents) {
            s.AddDocument(writeFile("study/" + name, bytes));
            s.Documents.last().SetValue("site", name.startsWith("zh") ? QString::fromUtf8("\xE5\x8C\x97\xE4\xBA\xAC")
                                                                      : QStringLiteral("Leeds"));
        }
        s.Attributes[0].Values = {"Leeds", QString::fromUtf8("\xE5\x8C\x97\xE4\xBA\xAC")};
        WriteStudy(s, s.FilePath);
        return s.FilePath;
    }
};

const QList<std::pair<QString, QByteArray>> Documents{
    {"en.txt", "<a>mother</a> and <b>work</b> and <a>home</a>"},
    {"zh.txt", "\xEF\xBB\xBF<b>\xE5\xB7\xA5\xE4\xBD\x9C</b>\xE5\xBE\x88\xE5\xA5\xBD"},
};

} // namespace

// Opening or saving the latest document again leaves the settings file as it is.
TEST_F(StudyWindowTest, LatestDocumentAgainLeavesTheSettingsAlone)
{
    const QString doc = writeFile("talk.txt", "<a>x</a>");
    open(doc);
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(dir.path("settings.ini")).constData(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    ASSERT_NE(before, 0u);
    open(doc);
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(TStudyWindow::RecentDocuments(), QStringList{doc});
}

// The start view stands in for the empty editor until a document opens; New Study
// keeps the open document and code list, and the study is a recent one.
TEST_F(StudyWindowTest, NewStudyStartsFromWhatIsOpen)
{
    EXPECT_TRUE(study().Start().isVisible());
    const QString doc = writeFile("talk.txt", "<a>x</a>");
    open(doc);
    EXPECT_FALSE(study().Start().isVisible());
    loadCodes("[A]\nbegin=<a>\nend=</a>\n");
    choices = {{dir.path("new.vstudy")}};
    trigger("actNewStudy");
    ASSERT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    const TStudyFile made = ReadStudy(dir.path("new.vstudy"));
    EXPECT_EQ(made.CodeList, "codes.ini");
    ASSERT_EQ(made.Documents.size(), 1);
    EXPECT_EQ(made.Documents[0].Path, "talk.txt");
    ASSERT_TRUE(form->OpenStudy());
    EXPECT_TRUE(form->findChild<QDockWidget *>("dockDocuments")->isVisible());
    EXPECT_EQ(TStudyWindow::RecentStudies(), QStringList{dir.path("new.vstudy")});
    EXPECT_EQ(TStudyWindow::RecentDocuments(), QStringList{doc});

    // Added documents enter once; a Word file already coded enters as its RTF.
    QFile::copy(DataPath("formats/features.docx"), dir.path("coded.docx"));
    writeFile("coded.rtf", "{\\rtf1 x}");
    choices = {{dir.path("talk.txt"), writeFile("more.txt", "y"), dir.path("coded.docx")}};
    trigger("actAddDocuments");
    const TStudyFile added = ReadStudy(dir.path("new.vstudy"));
    ASSERT_EQ(added.Documents.size(), 3);
    EXPECT_EQ(added.Documents[1].Path, "more.txt");
    EXPECT_EQ(added.Documents[2].Path, "coded.rtf");
    EXPECT_EQ(added.Documents[2].Origin, "coded.docx");

    // Remove from Study forgets the selected document; the file stays.
    study().Pane().View().selectRow(1);
    trigger("actRemoveDocuments");
    EXPECT_EQ(ReadStudy(dir.path("new.vstudy")).Documents.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(dir.path("more.txt")));
}

// Try the Sample opens the sample with its code list, from where Open File starts.
TEST_F(StudyWindowTest, TheSampleIsOneClickAway)
{
    for (const char *name : {"interview.txt", "codelist.ini"})
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/sample/") + name, dir.path(name));
    form->findChild<QPushButton *>("startSample")->click();
    EXPECT_EQ(form->State().DocumentPath(), dir.path("interview.txt"));
    EXPECT_EQ(form->State().CodeListName(), "codelist.ini");
    EXPECT_FALSE(study().Start().isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

// A study named on the command line opens; its code list is loaded once a document
// is open from the pane; every Study command takes the study's files when the
// user says so, and writes what the command without a window writes.
TEST_F(StudyWindowTest, StudyCommandsTakeTheStudysFiles)
{
    const QString path = makeStudy(Documents);
    form->OpenFiles({path});
    ASSERT_TRUE(form->OpenStudy());
    ASSERT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    TStudyDocumentsModel &model = study().Model();
    waitForCounts(model);
    EXPECT_EQ(model.CountOf(0).Segments, 3);
    EXPECT_EQ(model.CountOf(0).Codes, 2);
    EXPECT_EQ(model.CountOf(1).Segments, 1);

    emit study().Pane().DocumentActivated(dir.path("study/zh.txt"));
    QCoreApplication::processEvents(); // the code list follows the document
    EXPECT_EQ(form->State().DocumentPath(), dir.path("study/zh.txt"));
    EXPECT_EQ(form->State().CodeListName(), "codes.ini");

    Viewer viewer(&messages);
    QDir().mkpath(dir.path("out"));
    const struct {
        const char *action, *command, *file;
    } cases[] = {
        {"actStudyStatistics", "statistics", "study.csv"},
        {"actStudyAttributes", "by-attribute", "study.csv"},
    };
    for (const auto &c : cases) {
        shownDialogs.clear();
        confirms = {TAnswer::Yes};
        trigger(c.action);
        EXPECT_TRUE(shownDialogs.isEmpty()) << c.action;
        ASSERT_EQ(RunHeadless({c.command, path, {}, {}, {}, dir.path("out")}), 0);
        EXPECT_EQ(ReadBytes(dir.path(c.file)), ReadBytes(dir.path("out/") + c.file)) << c.action;
    }
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(dir.path("study.csv"))).contains("Leeds"));

    shownDialogs.clear();
    confirms = {TAnswer::Yes};
    trigger("actStudySegments");
    EXPECT_TRUE(shownDialogs.isEmpty());
    EXPECT_EQ(form->SegmentsPane().Model()->rowCount(), 4);

    // No: the dialogs as before, starting in the study's folder.
    confirms = {TAnswer::No};
    choices = {};
    shownDialogs.clear();
    trigger("actStudyStatistics");
    ASSERT_EQ(shownDialogs.size(), 1);
    EXPECT_EQ(QDir(shownDialogs[0].InitialDir), QDir(dir.path("study")));
}

// Coder Agreement on a study of two coders' versions, with no file chosen.
TEST_F(StudyWindowTest, AgreementOnTheStudysVersions)
{
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/agreement.tpl"), dir.path("agreement.tpl"));
    const QString path = makeStudy({{"anna.txt", "A <a>good</a> day at <b>work</b>."},
                                    {"ben.txt", "A <a>good day</a> at <b>work</b>."}});
    form->OpenFiles({path});
    std::function<bool(int &)> keep = [](int &) { return true; };
    SetSegmentThresholdScript(&keep);
    Viewer viewer(&messages);
    confirms = {TAnswer::Yes};
    trigger("actCoderAgreement");
    SetSegmentThresholdScript(nullptr);
    EXPECT_TRUE(shownDialogs.isEmpty());
    QDir().mkpath(dir.path("out"));
    ASSERT_EQ(RunHeadless({"agreement", path, {}, {}, {}, dir.path("out")}), 0);
    EXPECT_FALSE(ReadBytes(dir.path("agreement.csv")).isEmpty());
    EXPECT_EQ(ReadBytes(dir.path("agreement.csv")), ReadBytes(dir.path("out/agreement.csv")));
}

// Export Project with a study writes each document with its attributes.
TEST_F(StudyWindowTest, ExportProjectCarriesTheAttributes)
{
    const QString path = makeStudy(Documents);
    form->OpenFiles({path});
    open(dir.path("study/en.txt"));
    QCoreApplication::processEvents();
    confirms = {TAnswer::Yes};
    choices = {{dir.path("p.qdpx")}};
    trigger("actExportProject");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("2 documents with their attributes")) << messages[0].toStdString();
    QDir().mkpath(dir.path("back"));
    const TImported back = ImportProjectDocuments(dir.path("p.qdpx"), dir.path("back/b.txt"), {});
    EXPECT_EQ(back.Variables, QStringList{"site"});
    ASSERT_EQ(back.Values.size(), 2);
    EXPECT_EQ(back.Values[1], (QList<TExchangeValue>{{"site", QString::fromUtf8("\xE5\x8C\x97\xE4\xBA\xAC")}}));

    // Import Project Documents makes a study of them beside the chosen file and opens
    // it; a study of that name there already is someone's work and stays.
    const QByteArray theirs = "[study]\nformat = 1\n# someone's study\n";
    WriteBytes(dir.path("back/again.vstudy"), theirs);
    form->StudyWindow().Model().Clear();
    choices = {{dir.path("p.qdpx")}, {dir.path("back/again.txt")}};
    messages.clear();
    trigger("actImportDocuments");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("again (2).vstudy")) << messages[0].toStdString();
    EXPECT_EQ(ReadBytes(dir.path("back/again.vstudy")), theirs);
    const TStudyFile *opened = form->OpenStudy();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->FilePath, dir.path("back/again (2).vstudy"));
    ASSERT_EQ(opened->Documents.size(), 2);
    EXPECT_EQ(opened->Documents[0].Value("site"), "Leeds");
    EXPECT_EQ(opened->Attributes[0].Values, (QStringList{"Leeds", QString::fromUtf8("\xE5\x8C\x97\xE4\xBA\xAC")}));
    EXPECT_EQ(opened->CodeList, "again.ini");
}

// A missing document is named, the rest open, and the file the user finds is kept
// in the study; a moved study folder opens as it was.
TEST_F(StudyWindowTest, MissingDocumentIsNamedAndFound)
{
    const QString path = makeStudy(Documents);
    QDir().rename(dir.path("study"), dir.path("moved"));
    const QString moved = dir.path("moved/s.vstudy");
    form->OpenFiles({moved});
    ASSERT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    ASSERT_EQ(study().Model().rowCount(), 2);

    QFile::rename(dir.path("moved/zh.txt"), dir.path("zh-found.txt"));
    confirms = {TAnswer::Yes};
    choices = {{dir.path("zh-found.txt")}};
    form->OpenFiles({moved});
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    ASSERT_EQ(confirmTexts.size(), 1);
    EXPECT_TRUE(confirmTexts[0].startsWith(QStringLiteral("This document is not there: \"%1\".\nThe rest of the study opens.")
                                               .arg(QDir::toNativeSeparators(dir.path("moved/zh.txt")))))
        << confirmTexts[0].toStdString();
    const TStudyFile kept = ReadStudy(moved);
    EXPECT_EQ(kept.Documents[1].Path, "../zh-found.txt");
    EXPECT_EQ(study().Model().rowCount(), 2);
    // Outside the study's folder: allowed, and shown.
    EXPECT_TRUE(study().Model().index(1, 0).data(Qt::ToolTipRole).toString().contains("Outside the study's folder."));
    waitForCounts(study().Model());
    EXPECT_EQ(study().Model().CountOf(1).Segments, 1);
}

// A row opens its document as Open File does: unsaved coding is asked about first;
// a Word document saved as RTF moves the study's entry to the RTF.
TEST_F(StudyWindowTest, RowsOpenAsOpenFileAndSavedImportsMove)
{
    QDir().mkpath(dir.path("study"));
    QFile::copy(DataPath("formats/features.docx"), dir.path("study/talk.docx"));
    TStudyFile s;
    s.FilePath = dir.path("study/s.vstudy");
    s.AddDocument(writeFile("study/one.txt", "one"));
    s.AddDocument(dir.path("study/talk.docx"));
    WriteStudy(s, s.FilePath);
    form->OpenFiles({s.FilePath, dir.path("study/one.txt")});
    loadCodes("[A]\nbegin=<a>\nend=</a>\n");
    // A study without a code list takes the one loaded.
    EXPECT_EQ(ReadStudy(s.FilePath).CodeList, "../codes.ini");
    EXPECT_EQ(form->OpenStudy()->CodeList, "../codes.ini");
    form->Editor().Select(0, 3);
    clickCode(0);
    ASSERT_TRUE(form->State().Unsaved());
    EXPECT_EQ(study().Model().index(0, 0).data().toString(), "one.txt *");

    confirms = {TAnswer::Closed};
    emit study().Pane().DocumentActivated(dir.path("study/talk.docx"));
    EXPECT_EQ(confirmTexts, QStringList{"Save the file?"});
    EXPECT_EQ(form->State().DocumentPath(), dir.path("study/one.txt"));
    confirms = {TAnswer::No};
    emit study().Pane().DocumentActivated(dir.path("study/talk.docx"));
    EXPECT_EQ(form->State().DocumentPath(), dir.path("study/talk.docx"));

    answer(dir.path("study/talk.rtf"), stRichText);
    ASSERT_TRUE(SaveCommand(*form));
    const TStudyFile saved = ReadStudy(s.FilePath);
    ASSERT_EQ(saved.Documents.size(), 2);
    EXPECT_EQ(saved.Documents[1].Path, "talk.rtf");
    EXPECT_EQ(saved.Documents[1].Origin, "talk.docx");

    // A transcript of the study coded and saved under a new name (the Save dialog
    // offers RTF): the study is offered the saved file in its place.
    emit study().Pane().DocumentActivated(dir.path("study/one.txt"));
    ASSERT_EQ(form->State().DocumentPath(), dir.path("study/one.txt"));
    confirmTexts.clear();
    confirms = {TAnswer::No};
    answer(dir.path("study/one-copy.rtf"), stRichText);
    ASSERT_TRUE(SaveCommand(*form));
    EXPECT_EQ(confirmTexts, QStringList{"The study lists \"one.txt\". Put the saved \"one-copy.rtf\" in its place?"});
    EXPECT_EQ(ReadStudy(s.FilePath).Documents[0].Path, "one.txt");
    emit study().Pane().DocumentActivated(dir.path("study/one.txt"));
    ASSERT_EQ(form->State().DocumentPath(), dir.path("study/one.txt"));
    confirms = {TAnswer::Yes};
    answer(dir.path("study/one.rtf"), stRichText);
    ASSERT_TRUE(SaveCommand(*form));
    const TStudyFile moved = ReadStudy(s.FilePath);
    EXPECT_EQ(moved.Documents[0].Path, "one.rtf");
    EXPECT_EQ(moved.Documents[0].Origin, "one.txt");
    EXPECT_EQ(form->OpenStudy()->Documents[0].Path, "one.rtf");
}

// The study's file edited by hand (or by another program) while the window has it
// open: read again when the window comes back; a change made in the window asks
// before writing over edits it has not read, and No reads them instead.
TEST_F(StudyWindowTest, StudyFileChangedOutsideIsReadAgainNotWrittenOver)
{
    const QString path = makeStudy(Documents);
    form->OpenFiles({path});
    ASSERT_TRUE(form->OpenStudy());
    WriteBytes(path, ReadBytes(path) + "\n[attribute year]\nvalue = 2024\n");
    study().ReadAgainIfChanged();
    EXPECT_GE(form->OpenStudy()->AttributeIndex("year"), 0);

    WriteBytes(path, ReadBytes(path) + "\n[attribute wave]\nvalue = 1\n");
    TStudyFile changed = *form->OpenStudy();
    changed.AddAttribute("mine");
    confirms = {TAnswer::No};
    form->ChangeStudy(changed);
    ASSERT_EQ(confirmTexts.size(), 1);
    EXPECT_TRUE(confirmTexts[0].startsWith("The study's file")) << confirmTexts[0].toStdString();
    EXPECT_TRUE(ReadBytes(path).contains("[attribute wave]"));
    EXPECT_FALSE(ReadBytes(path).contains("[attribute mine]"));
    EXPECT_GE(form->OpenStudy()->AttributeIndex("wave"), 0);

    // Read now: a change is written without a question, keeping what was read.
    changed = *form->OpenStudy();
    changed.AddAttribute("mine");
    confirmTexts.clear();
    form->ChangeStudy(changed);
    EXPECT_TRUE(confirmTexts.isEmpty());
    EXPECT_TRUE(ReadBytes(path).contains("[attribute wave]"));
    EXPECT_TRUE(ReadBytes(path).contains("[attribute mine]"));
}
