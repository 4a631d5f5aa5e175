// Files that come from outside the window: named on the command line, dropped on
// the window; the encoding label; a backup that cannot be written.
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

#include "Child.h"
#include "FormFixture.h"
#include "headless/CommandLine.h"
#include "platform/ReportViewer.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"
#include "editor/RichEdit.h"
#include "formats/TextFile.h"
#include "study/StudyFile.h"
#include "velmora/Version.h"

namespace {

const char *codeList = "[Praise]\nabbr=PRS\nbegin=<p>\nend=</p>\ncolor=FF0000\n";

std::unique_ptr<QMimeData> urls(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> list;
    for (const QString &p : paths)
        list << (p.contains(QLatin1String("://")) ? QUrl(p) : QUrl::fromLocalFile(p));
    data->setUrls(list);
    // File managers offer the names as text too, which an editor would insert.
    data->setText(paths.join('\n'));
    return data;
}

class DesktopTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        doc = writeFile("doc.txt", "hello <p>world</p>\r\n");
        other = writeFile("other.txt", "second document\r\n");
        codes = writeFile("codes.ini", codeList);
        blank = writeFile("blank.txt", " \r\n");
    }
    // A drop as the window system delivers it, on the editor or on the window.
    bool drop(QWidget *target, const QStringList &paths)
    {
        const auto data = urls(paths);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        QApplication::processEvents();
        return dropped.isAccepted();
    }
    void makeUnsaved()
    {
        form->OpenFiles({doc, codes});
        form->Editor().SetSelText("typed ");
        ASSERT_TRUE(form->State().DocumentPanel().contains('*'));
    }
    QString doc, other, codes, blank;
};

} // namespace

TEST_F(DesktopTest, CommandLineOpensTheDocumentThenLoadsTheCodeList)
{
    const QString needsDoc = QStringLiteral("Open a document that is not blank before loading the code list \"%1\".");
    struct {
        QStringList files;
        QString panel1, panel2, message;
    } cases[] = {
        {{doc}, "", doc, ""},
        {{doc, codes}, "codes.ini", doc, ""},
        {{codes, doc}, "codes.ini", doc, ""},  // the order does not matter
        {{doc, other, codes}, "codes.ini", doc, ""}, // the first document counts
        {{codes}, "", "", needsDoc.arg(codes)},
        {{blank, codes}, "", blank, needsDoc.arg(codes)},
        {{dir.path("missing.txt"), codes}, "", "", ""}, // the error, as Open File shows it
    };
    for (const auto &c : cases) {
        form = std::make_unique<TForm1>();
        messages.clear();
        Tags.clear();
        form->OpenFiles(c.files);
        EXPECT_EQ(form->State().CodeListName(), c.panel1) << c.files.join(' ').toStdString();
        EXPECT_EQ(form->State().DocumentPanel(), c.panel2) << c.files.join(' ').toStdString();
        if (!c.message.isEmpty())
            EXPECT_EQ(messages, QStringList{c.message});
        else if (c.panel2.isEmpty())
            ASSERT_EQ(messages.size(), 2);
        else
            EXPECT_EQ(messages, QStringList());
        EXPECT_EQ(form->Editor().isEnabled(), !c.panel1.isEmpty());
    }
    // The missing file: the same error report as Open File gives; the code list then
    // waits for a document as the button does.
    EXPECT_TRUE(messages[0].contains(dir.path("missing.txt")));
    EXPECT_EQ(messages[1], needsDoc.arg(codes));
    EXPECT_EQ(form->State().StateWord(), "");
}

TEST_F(DesktopTest, DroppedFilesOpenOnTheEditorAndOnTheWindow)
{
    // Only local documents and code lists are taken; the editor does not insert
    // their names as text.
    EXPECT_FALSE(drop(form->Editor().viewport(), {writeFile("picture.png", "x")}));
    EXPECT_FALSE(drop(form.get(), {QStringLiteral("https://example.org/a.txt")}));
    EXPECT_EQ(form->State().DocumentPanel(), "");
    EXPECT_TRUE(drop(form->Editor().viewport(), {doc}));
    EXPECT_EQ(form->State().DocumentPanel(), doc);
    EXPECT_EQ(form->State().StateWord(), "Doc");
    EXPECT_EQ(form->Editor().Text(), "hello <p>world</p>\r\n");
    EXPECT_TRUE(drop(form.get(), {codes}));
    EXPECT_EQ(form->State().CodeListName(), "codes.ini");
    // A study's file opens the study.
    TStudyFile study;
    study.FilePath = dir.path("dropped.vstudy");
    study.AddDocument(other);
    WriteStudy(study, study.FilePath);
    EXPECT_TRUE(drop(form.get(), {study.FilePath}));
    ASSERT_TRUE(form->OpenStudy());
    EXPECT_EQ(form->OpenStudy()->FilePath, study.FilePath);
    EXPECT_TRUE(form->Editor().isEnabled());
    // Letter case does not matter; an RTF document comes in through the editor too.
    const QString rtf = writeFile("Coded.RTF", "{\\rtf1\\ansi coded}");
    EXPECT_TRUE(drop(form->Editor().viewport(), {rtf}));
    EXPECT_EQ(form->State().DocumentPanel(), rtf);
    EXPECT_EQ(form->Editor().Text(), "coded");
    EXPECT_EQ(confirmTexts, QStringList());
    EXPECT_EQ(messages, QStringList());
}

TEST_F(DesktopTest, DropGuardsUnsavedWorkAsTheClosePromptDoes)
{
    const QString saved = dir.path("saved.txt");
    struct {
        std::vector<TAnswer> answers;
        QStringList saveAnswers; // what the Save dialog is given ("" cancels)
        bool opened;
    } cases[] = {
        {{TAnswer::No}, {}, true},
        {{TAnswer::Closed}, {}, false},
        {{TAnswer::Yes}, {""}, false},
        {{TAnswer::Yes}, {saved}, true},
    };
    for (const auto &c : cases) {
        form = std::make_unique<TForm1>();
        confirmTexts.clear();
        makeUnsaved();
        confirms.assign(c.answers.begin(), c.answers.end());
        for (const QString &p : c.saveAnswers)
            p.isEmpty() ? answerCancel() : answer(p, 2);
        form->OpenDroppedFiles({other});
        EXPECT_EQ(confirmTexts, QStringList{"Save the file?"});
        EXPECT_EQ(form->State().DocumentPanel(), c.opened ? other : doc + '*');
        EXPECT_TRUE(files.empty());
    }
    EXPECT_TRUE(ReadBytes(saved).startsWith("\xFF\xFE" "t\0y\0p\0"));
    // A code list alone replaces no work, so it needs no prompt.
    confirmTexts.clear();
    form->OpenDroppedFiles({codes});
    EXPECT_EQ(confirmTexts, QStringList());
}

TEST_F(DesktopTest, StatusBarEndsWithTheEncodingTheDocumentWasReadIn)
{
    SetAnsiCodeSet("UTF-8");
    QLabel *label = Child<QLabel>(*form, "lblEncoding");
    EXPECT_FALSE(label->isVisible()); // nothing open yet
    form->OpenFiles({DataPath("encodings/gbk.txt"), codes});
    EXPECT_EQ(label->text(), "GB18030");
    EXPECT_TRUE(label->isVisible());
    // Outside the three panels, at the right end of the bar.
    const QLabel *panel2 = Child<QStatusBar>(*form, "StatusBar1")->findChild<QLabel *>("panel2");
    ASSERT_TRUE(panel2);
    EXPECT_GE(label->x(), panel2->x() + panel2->width());
    EXPECT_EQ(form->State().DocumentPanel(), DataPath("encodings/gbk.txt"));
    const QString original = QString::fromUtf8(ReadBytes(DataPath("encodings/gbk.utf8")));
    EXPECT_EQ(form->Editor().Text(), JoinLines(SplitLines(original)));
    // An 8-bit save writes the code page, and the label follows the file.
    answer(dir.path("out.txt"), 3);
    form->btnSaveAsClick();
    EXPECT_EQ(ReadBytes(dir.path("out.txt")), JoinLines(SplitLines(original)).toUtf8());
    EXPECT_EQ(label->text(), "UTF-8");
    form->OpenFiles({writeFile("doc.rtf", "{\\rtf1 x}")});
    EXPECT_EQ(label->text(), "RTF");
    SetAnsiCodeSet(QByteArray());
}

TEST_F(DesktopTest, BackupThatCannotBeWrittenIsToldOncePerRun)
{
    makeUnsaved();
    // The program's folder is read-only and the user's data folder cannot be made.
    const QString blocker = writeFile("blocker", "a file, not a folder");
    SetUserDataDir(blocker + "/data");
    SetWritableDirCheck([](const QString &) { return false; });
    backupTick();
    backupTick();
    SetWritableDirCheck({});
    SetUserDataDir(QString());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The backup could not be written to \"%1/data/backup.tmp\".").arg(blocker)))
        << messages[0].toStdString();
    EXPECT_EQ(form->State().StateWord(), "");
    EXPECT_TRUE(form->State().DocumentPanel().endsWith('*'));
    // A backup that works again is written without a word.
    backupTick();
    EXPECT_TRUE(ReadBytes(dir.path("backup.tmp")).startsWith("{\\rtf"));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(DesktopTest, ReadOnlyProgramFolderKeepsBackupAndReportInTheUsersDataFolder)
{
    SetUserDataDir(dir.path("user"));
    SetWritableDirCheck([this](const QString &d) { return d != dir.path(); });
    makeUnsaved();
    backupTick();
    EXPECT_TRUE(ReadBytes(dir.path("user/backup.tmp")).startsWith("{\\rtf"));
    answer(dir.path("saved.rtf"));
    form->btnSaveAsClick();
    EXPECT_FALSE(QFile::exists(dir.path("user/backup.tmp")));
    form->btnStatClick();
    EXPECT_TRUE(ReadBytes(dir.path("user/result.htm")).startsWith("\xFF\xFE"));
    EXPECT_FALSE(QFile::exists(dir.path("result.htm")));
    EXPECT_FALSE(QFile::exists(dir.path("backup.tmp")));
    SetWritableDirCheck({});
    SetUserDataDir(QString());
}

TEST(CommandLine, TakesDocumentsAndCodeListsAndRefusesEverythingElse)
{
    const QString here = QDir::currentPath() + '/';
    const TCommandLine line = ParseCommandLine(
        {"velmora", "a.txt", "B.RTF", "/abs/codes.Ini", "result.htm", "page.html", "picture.png", "noext"});
    EXPECT_EQ(line.action, TCommandLine::Run);
    EXPECT_EQ(line.files, (QStringList{here + "a.txt", here + "B.RTF", "/abs/codes.Ini"}));
    EXPECT_EQ(line.refused,
              (QStringList{here + "result.htm", here + "page.html", here + "picture.png", here + "noext"}));
    EXPECT_EQ(RefusedFileMessage("/tmp/result.htm"),
              "\"/tmp/result.htm\" is not opened: Velmora opens documents (.txt, .rtf, .docx, .odt, .pdf) and code lists (.ini).");

    struct {
        QStringList args;
        TCommandLine::Action action;
        QString text; // the start of it
    } cases[] = {
        {{"velmora", "--version"}, TCommandLine::Version, VELMORA_TITLE "\n"},
        {{"velmora", "--help"}, TCommandLine::Help, "Usage: velmora [options] [document] [codelist.ini]"},
        {{"velmora", "-h"}, TCommandLine::Help, "Usage: velmora"},
        {{"velmora", "-v"}, TCommandLine::Version, VELMORA_TITLE "\n"},
        // Qt's own options are QApplication's.
        {{"velmora", "-platform", "offscreen", "-style", "fusion", "-reverse", "--check"}, TCommandLine::Check, ""},
        {{"velmora", "--check", "a.txt"}, TCommandLine::Check, ""},
        {{"velmora", "--bogus"}, TCommandLine::Error, "Unknown option 'bogus'."},
    };
    for (const auto &c : cases) {
        const TCommandLine l = ParseCommandLine(c.args);
        EXPECT_EQ(l.action, c.action) << c.args.join(' ').toStdString();
        EXPECT_TRUE(c.text.isEmpty() ? l.text.isEmpty() : l.text.startsWith(c.text))
            << c.args.join(' ').toStdString() << ": " << l.text.toStdString();
    }
    EXPECT_TRUE(ParseCommandLine({"velmora", "-platform", "offscreen"}).platformGiven);
    EXPECT_FALSE(ParseCommandLine({"velmora", "a.txt"}).platformGiven);
    // The title and the version both come from the one version number.
    EXPECT_EQ(AppTitle, QStringLiteral("Velmora " VELMORA_VERSION));
    EXPECT_EQ(ParseCommandLine({"velmora", "--version"}).text, AppTitle + '\n');
}

// The menu entry offers the program only for what it opens: claiming text/plain
// made it the viewer of every HTML report (text/html is a kind of text/plain).
TEST(DesktopEntry, ClaimsOnlyTypesTheProgramOpens)
{
    QStringList claimed;
    const QString entry = QString::fromUtf8(ReadBytes(QStringLiteral(VELMORA_SOURCE_DIR "/res/velmora.desktop")));
    for (const QString &line : entry.split('\n'))
        if (line.startsWith(QLatin1String("MimeType=")))
            claimed = line.mid(9).split(';', Qt::SkipEmptyParts);
    ASSERT_FALSE(claimed.isEmpty());
    QMimeDatabase db;
    for (const QString &name : claimed) {
        const QMimeType type = db.mimeTypeForName(name);
        ASSERT_TRUE(type.isValid()) << name.toStdString();
        for (const QString &suffix : type.suffixes())
            EXPECT_TRUE(IsDocumentPath("x." + suffix) || IsCodeListPath("x." + suffix))
                << name.toStdString() << " claims ." << suffix.toStdString();
        for (const char *report : {"result.htm", "result.csv", "study.htm"})
            EXPECT_FALSE(db.mimeTypeForFile(QLatin1String(report), QMimeDatabase::MatchExtension).inherits(type.name()))
                << report << " would open in the program as " << name.toStdString();
    }
}

// xdg-open starts (so Qt reports success) and fails without a word when no
// browser is installed; the look-up finds that out beforehand.
TEST(ReportViewer, OnlyAProgramOtherThanThisOneCounts)
{
    ScratchDir bin;
    const auto tool = [&](const QString &name, const QByteArray &script) {
        WriteBytes(bin.path(name), "#!/bin/sh\n" + script);
        QFile::setPermissions(bin.path(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const QByteArray path = qgetenv("PATH"), browser = qgetenv("BROWSER");
    qputenv("PATH", bin.path().toLocal8Bit());
    qunsetenv("BROWSER");
    EXPECT_TRUE(ReportViewerAvailable()); // no xdg-utils: Qt looks for a browser itself
    struct {
        QByteArray handler; // what xdg-mime names for text/html
        bool browserOnPath, available;
    } cases[] = {
        {"firefox-esr.desktop", false, true},
        {"velmora.desktop", false, false}, // never this program
        {"", false, false},
        {"", true, true}, // xdg-open falls back on it
    };
    for (const auto &c : cases) {
        tool("xdg-mime", "[ \"$*\" = 'query default text/html' ] && echo '" + c.handler + "'\n");
        QFile::remove(bin.path("x-www-browser"));
        if (c.browserOnPath)
            tool("x-www-browser", "exit 0\n");
        EXPECT_EQ(ReportViewerAvailable(), c.available) << c.handler.constData() << c.browserOnPath;
    }
    qputenv("BROWSER", "my-browser");
    EXPECT_TRUE(ReportViewerAvailable());
    qputenv("PATH", path);
    browser.isNull() ? qunsetenv("BROWSER") : qputenv("BROWSER", browser);
}
