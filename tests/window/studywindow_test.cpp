// A study made, coded and reopened in the real window: the file dialogs, the
// documents pane typed into, and the Study commands on the study's files.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "WindowFixture.h"
#include "app/Application.h"
#include "app/DocumentsPane.h"
#include "headless/Headless.h"
#include "app/SegmentsPane.h"
#include "app/StudyWindow.h"
#include "app/TagToolBar.h"
#include "app/WindowState.h"
#include "exchange/Exchange.h"
#include "editor/RichEdit.h"
#include "study/StudyDocuments.h"
#include "study/StudyFile.h"

namespace {

// Puts a small study folder beside the fixture's own files and offers helpers that work the
// documents pane by keyboard. At the start en.txt has no coded segment and zh.txt has one of code
// B, which the counts in both tests build on.
class StudyWindow : public WindowTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp and undone after the base TearDown, so the tests' own settings
        // file is in force for as long as the base fixture works with the window.
        TStudyWindow::SetSettingsFile(dir.path("settings.ini"));
        WindowTest::SetUp();
        for (const char *name : {"study.tpl", "agreement.tpl"})
            QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/") + name, dir.path(name));
        QDir().mkpath(dir.path("study"));
        WriteBytes(dir.path("study/en.txt"), "My mother found me a job.");
        // Begins with the UTF-8 byte order mark; the first two Chinese characters are coded B and
        // the last two are not.
        WriteBytes(dir.path("study/zh.txt"), "\xEF\xBB\xBF<b>\xE5\xB7\xA5\xE4\xBD\x9C</b>\xE5\xBE\x88\xE5\xA5\xBD");
        WriteBytes(dir.path("study/codes.ini"), "[A]\nbegin=<a>\nend=</a>\n[B]\nbegin=<b>\nend=</b>\n");
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        TStudyWindow::SetSettingsFile(QString());
    }
    QAction *action(const char *name) { return form->findChild<QAction *>(QLatin1String(name)); }
    // Asked of the form at each call, because one test destroys the window and makes another. A
    // reference kept across that would belong to the old window.
    TStudyDocumentsModel &model() { return form->StudyWindow().Model(); }
    QTableView &view() { return form->StudyWindow().Pane().View(); }
    void waitForCounts()
    {
        // WaitForMoreEvents sleeps until something arrives, so the loop does not spin while the
        // counting goes on.
        while (model().Counting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Keys go to the window the user works in.
    void active()
    {
        form->activateWindow();
        // On failure the ASSERT leaves this helper alone; the calling test goes on with a failure
        // recorded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Types text into the pane's cell as the user does: a letter opens the cell's
    // list (Chinese comes from an input method, after F2), Return takes it.
    void typeCell(int row, int column, const QString &text)
    {
        active();
        view().setFocus();
        view().setCurrentIndex(view().model()->index(row, column));
        // Reads the first character, so text must not be empty. "Leeds" starts with a code below
        // 128 and is typed; a Chinese character takes the input method branch.
        const bool latin = text.at(0).unicode() < 128;
        if (latin)
            QTest::keyClicks(&view(), text.left(1));
        else
            QTest::keyClick(&view(), Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        // If the view still has the focus, no editor was opened and the rest of the text would go
        // to the wrong widget.
        ASSERT_NE(editor, &view());
        if (latin) {
            // The first letter was already spent on opening the editor: for "Leeds" the view gets
            // L and the editor gets eeds.
            QTest::keyClicks(editor, text.mid(1));
        } else {
            // No key stands for a Chinese character, so the whole text arrives as one commit, as
            // an input method would deliver it.
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(editor, &commit);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The list hands its value over once the key's handling is done.
        QCoreApplication::processEvents();
    }
    // Return on a row's name.
    void activateRow(int row)
    {
        active();
        view().setFocus();
        view().setCurrentIndex(view().model()->index(row, TStudyDocumentsModel::NameColumn));
        QTest::keyClick(&view(), Qt::Key_Return);
    }
};

} // namespace

TEST_F(StudyWindow, MadeCodedAndReopened)
{
    // The open document and code list become part of the new study: zh.txt is the one document
    // added afterwards, yet the model then has two rows.
    form->OpenDocumentFile(dir.path("study/en.txt"));
    form->LoadCodeListFile(dir.path("study/codes.ini"));
    const DialogSeen made = throughDialog([&] { action("actNewStudy")->trigger(); }, {"s.vstudy"});
    // Compared as QDir objects, so a different spelling of the same path does not fail the test.
    EXPECT_EQ(QDir(made.directory), QDir(dir.path("study")));
    const QString studyPath = dir.path("study/s.vstudy");
    throughDialog([&] { action("actAddDocuments")->trigger(); }, {"\"zh.txt\""});
    ASSERT_EQ(model().rowCount(), 2);

    // An attribute and its values, typed into the pane.
    auto *name = form->findChild<QLineEdit *>("newAttribute");
    active();
    QTest::keyClicks(name, "site");
    QTest::keyClick(name, Qt::Key_Return);
    const int site = TStudyDocumentsModel::FirstAttributeColumn;
    // The new attribute adds exactly one column, so site is both the first attribute column and
    // the last column.
    ASSERT_EQ(model().columnCount(), site + 1);
    typeCell(0, site, "Leeds");
    typeCell(1, site, QString::fromUtf8("\xE5\x8C\x97\xE4\xBA\xAC"));
    // No save command comes before this: a value typed into the pane must already be in the study
    // file.
    TStudyFile written = ReadStudy(studyPath);
    EXPECT_EQ(written.Documents[0].Value("site"), "Leeds");
    EXPECT_EQ(written.Documents[1].Value("site"), QString::fromUtf8("\xE5\x8C\x97\xE4\xBA\xAC"));

    // Coding marks the open document; opening the other asks first, and Yes saves.
    editor()->Select(3, 6);
    QTest::mouseClick(form->findChild<TTagToolBar *>("tbrTag")->Buttons()[0], Qt::LeftButton);
    EXPECT_EQ(model().index(0, 0).data().toString(), "en.txt *");
    QStringList messages;
    // Yes goes to this one question; any other text is answered with No.
    sayYes = [](const QString &text) { return text == "Save the file?"; };
    throughDialogs([&] { activateRow(1); }, {{"en.txt", 1}}, &messages);
    EXPECT_EQ(messages, QStringList{"Save the file?"});
    EXPECT_EQ(form->State().DocumentPath(), dir.path("study/zh.txt"));
    // The saved file holds the tag in UTF-16, little-endian, with a zero byte after each letter.
    // The length 6 is passed because the literal would otherwise end at its first zero.
    EXPECT_TRUE(ReadBytes(dir.path("study/en.txt")).contains(QByteArray("<\0a\0>\0", 6)));

    // Closed and opened again from the command line.
    form.reset();
    Tags.clear();
    TagIniFile.reset();
    form = std::make_unique<TForm1>();
    form->resize(900, 650);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->OpenFiles({studyPath});
    ASSERT_TRUE(form->OpenStudy());
    waitForCounts();
    // The segment in en.txt is the one coded and saved above; the one in zh.txt was in the file
    // from the start.
    EXPECT_EQ(model().CountOf(0).Segments, 1);
    EXPECT_EQ(model().CountOf(1).Segments, 1);
    EXPECT_EQ(model().index(1, site).data().toString(), QString::fromUtf8("\xE5\x8C\x97\xE4\xBA\xAC"));
    activateRow(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->State().DocumentPath(), dir.path("study/en.txt"));
    EXPECT_EQ(form->State().CodeListName(), "codes.ini");

    // Every Study command on the study's files, with no file chosen.
    Opened reports;
    sayYes = [](const QString &text) { return text.startsWith("Use the study's") || text.startsWith("Export the study's"); };
    QDir().mkpath(dir.path("out"));
    // Pairs each menu action with the headless command that must produce the same table, so a
    // further command needs just another row.
    const struct {
        const char *action, *command, *file;
    } commands[] = {
        {"actStudyStatistics", "statistics", "study.csv"},
        {"actStudyAttributes", "by-attribute", "study.csv"},
    };
    for (const auto &c : commands) {
        const QList<DialogSeen> seen = throughDialogs([&] { action(c.action)->trigger(); }, {}, &messages);
        // No file dialog may appear, which shows that documents, code list and attributes all came
        // from the study.
        EXPECT_TRUE(seen.isEmpty()) << c.action;
        ASSERT_EQ(RunHeadless({c.command, studyPath, {}, {}, {}, dir.path("out")}), 0);
        // Both rows write to study.csv, so the comparison has to happen within the pass, before
        // the next one overwrites the file.
        EXPECT_EQ(ReadBytes(dir.path(c.file)), ReadBytes(dir.path("out/") + c.file)) << c.action;
    }
    // After the loop study.csv is the by-attribute table, the last one written, so the attribute's
    // value must appear in it.
    EXPECT_TRUE(QString::fromUtf8(ReadBytes(dir.path("study.csv"))).contains(QString::fromUtf8("\xE5\x8C\x97\xE4\xBA\xAC")));
    EXPECT_TRUE(throughDialogs([&] { action("actStudySegments")->trigger(); }, {}).isEmpty());
    EXPECT_EQ(form->SegmentsPane().Model()->rowCount(), 2);
    throughDialogs([&] { action("actExportProject")->trigger(); }, {{"p.qdpx"}});
    QDir().mkpath(dir.path("back"));
    // The export dialog was given a bare name, and the file is looked for in the study's folder.
    // Importing it again shows that the attribute survives the round trip.
    const TImported back = ImportProjectDocuments(dir.path("study/p.qdpx"), dir.path("back/b.txt"), {});
    EXPECT_EQ(back.Variables, QStringList{"site"});
    EXPECT_EQ(back.Values.value(0), (QList<TExchangeValue>{{"site", "Leeds"}}));
}

// The study's folder moved elsewhere opens as it was; a document gone is named and
// the rest open.
TEST_F(StudyWindow, MovedFolderOpensAndAMissingDocumentIsNamed)
{
    // The study file is written directly, without the window, so that the folder can be moved
    // before anything has opened it.
    TStudyFile study;
    study.FilePath = dir.path("study/s.vstudy");
    study.CodeList = "codes.ini";
    study.AddDocument(dir.path("study/en.txt"));
    study.AddDocument(dir.path("study/zh.txt"));
    WriteStudy(study, study.FilePath);
    // The documents were added by their full paths under the old folder, so opening works here
    // just if the written study can be resolved from its new place.
    ASSERT_TRUE(QDir().rename(dir.path("study"), dir.path("elsewhere")));
    ASSERT_TRUE(QFile::remove(dir.path("elsewhere/en.txt")));
    QStringList messages;
    throughDialogs([&] { form->OpenFiles({dir.path("elsewhere/s.vstudy")}); }, {}, &messages);
    ASSERT_EQ(messages.size(), 1);
    // The path named is the one under the new folder, in the platform's separators, not the path
    // the document was added with.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("This document is not there: \"%1\".\nThe rest of the study opens. "
                                                      "Find the missing files now?")
                                           .arg(QDir::toNativeSeparators(dir.path("elsewhere/en.txt")))))
        << messages[0].toStdString();
    // The missing document keeps its row, so zh.txt stays at row 1 and the indexes below hold.
    ASSERT_EQ(model().rowCount(), 2);
    waitForCounts();
    // A document that cannot be read is left uncounted instead of showing zero segments, which
    // would look like a result.
    EXPECT_FALSE(model().IsCounted(0));
    ASSERT_TRUE(model().IsCounted(1));
    EXPECT_EQ(model().CountOf(1).Segments, 1);
    activateRow(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->State().DocumentPath(), dir.path("elsewhere/zh.txt"));
    EXPECT_EQ(form->State().CodeListName(), "codes.ini");
}

