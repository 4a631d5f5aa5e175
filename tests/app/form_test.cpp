// The main window driven as a user would: documents in and out, the status bar,
// the enabling of commands, the backup and the close prompt.
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

#include "Child.h"
#include "FormFixture.h"
#include "editor/DocumentFiles.h"
#include "platform/CodePage.h"

namespace {
// The opening and closing tags do not occur in most of the texts below, so loading this list
// changes the state of the window but not the document.
const char *codeList = "[Praise]\nabbr=PRS\nbegin=<p>\nend=</p>\ncolor=FF0000\n";

QByteArray utf16le(const QString &s)
{
    // Copies the string's 16-bit units as they lie in memory, so the result is little-endian only
    // on a little-endian host. The size is doubled because it counts units, not bytes, and no byte
    // order mark is added.
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}
} // namespace

TEST_F(FormTest, StartsWithOnlyOpenAndAboutAvailable)
{
    EXPECT_EQ(form->windowTitle(), "Velmora 1.1");
    EXPECT_TRUE(Child<QAction>(*form, "btnOpen")->isEnabled());
    EXPECT_TRUE(Child<QAction>(*form, "btnAbout")->isEnabled());
    for (QAction *a : {Child<QAction>(*form, "btnLoadTag"), Child<QAction>(*form, "btnAutoTag"), Child<QAction>(*form, "btnSaveAs"), Child<QAction>(*form, "btnStat"), Child<QAction>(*form, "btnSearch")})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(form->Editor().isEnabled());
    EXPECT_FALSE(Child<QWidget>(*form, "plTag")->isVisible());
    EXPECT_FALSE(Child<QTimer>(*form, "Timer1")->isActive());
    for (const QString &panel : {form->State().StateWord(), form->State().CodeListName(), form->State().DocumentPanel()})
        EXPECT_EQ(panel, "");
    QStringList captions;
    // Separators become "|", so a single comparison covers the captions, their order and their
    // grouping.
    for (QAction *a : Child<QToolBar>(*form, "tbrMenu")->actions())
        captions << (a->isSeparator() ? "|" : a->text());
    EXPECT_EQ(captions.join(","), "Open File,|,Code List,Auto Code,|,Save,Statistics,Search,|,About,|,Study");
}

// Every encoding a .txt may come in gives the same text.
TEST_F(FormTest, OpensTextInEveryEncodingAndRtf)
{
    const QString text = QString::fromUtf8("第一行 one\r\nzwei");
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"le.txt", QByteArray("\xFF\xFE") + utf16le(text)},
        {"be.txt", QByteArray("\xFE\xFF") + [&] {
             QByteArray b = utf16le(text);
             // Swapping the two bytes of each unit turns the little-endian form into the
             // big-endian one.
             for (int i = 0; i + 1 < b.size(); i += 2)
                 std::swap(b[i], b[i + 1]);
             return b;
         }()},
        {"utf8.txt", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"ansi.txt", ToAnsi(text).replace("\r\n", "\n")},
    };
    for (const Case &c : cases) {
        open(writeFile(c.name, c.bytes));
        // The text has no line break at its end, but the editor adds one on loading. The ansi case
        // also shows a bare "\n" in the file coming back as "\r\n".
        EXPECT_EQ(form->Editor().Text(), text + "\r\n") << c.name;
        EXPECT_EQ(form->State().DocumentPanel(), dir.path(c.name));
        EXPECT_EQ(form->State().StateWord(), "Doc");
        EXPECT_TRUE(Child<QAction>(*form, "btnLoadTag")->isEnabled());
    }
    open(writeFile("doc.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello\\par World}"));
    // RTF marks its paragraphs itself, and here "World" has no \par after it, so no closing line
    // break appears.
    EXPECT_EQ(form->Editor().Text(), "Hello\r\nWorld");
    // The open dialog starts in the program's folder with the document filter.
    EXPECT_EQ(shownDialogs.last().InitialDir, dir.path());
    EXPECT_EQ(shownDialogs.last().Filter, 
              "Text or Rich Text Format(*.txt;*.rtf)|*.txt;*.rtf|Word, OpenDocument or PDF(*.docx;*.odt;*.pdf)|*.docx;*.odt;*.pdf|All documents(*.txt;*.rtf;*.docx;*.odt;*.pdf)|*.txt;*.rtf;*.docx;*.odt;*.pdf");
}

TEST_F(FormTest, CodeListButtonFollowsWhetherTheDocumentHasText)
{
    // Spaces, tabs and line breaks alone do not count as text.
    open(writeFile("blank.txt", " \r\n\t\r\n"));
    EXPECT_FALSE(Child<QAction>(*form, "btnLoadTag")->isEnabled());
    open(writeFile("a.txt", "x"));
    EXPECT_TRUE(Child<QAction>(*form, "btnLoadTag")->isEnabled());
    // A cancelled dialog still re-evaluates the button and says "Doc".
    form->State().SetStateWord("Unsaved");
    answerCancel();
    form->btnOpenClick();
    EXPECT_EQ(form->State().StateWord(), "Doc");
    EXPECT_EQ(form->State().DocumentPanel(), dir.path("a.txt"));
    EXPECT_TRUE(Child<QAction>(*form, "btnLoadTag")->isEnabled());
}

TEST_F(FormTest, ChangesMarkTheDocumentAndCodeListClearsTheMark)
{
    // Opening a document is not enough to edit it: the editor, the backup timer and the remaining
    // commands come alive once a code list is loaded too.
    open(writeFile("a.txt", "hello"));
    loadCodes(codeList);
    EXPECT_EQ(form->State().StateWord(), "Doc");
    EXPECT_EQ(form->State().CodeListName(), "codes.ini");
    EXPECT_EQ(form->State().DocumentPanel(), dir.path("a.txt"));
    EXPECT_TRUE(form->Editor().isEnabled());
    EXPECT_TRUE(Child<QTimer>(*form, "Timer1")->isActive());
    for (QAction *a : {Child<QAction>(*form, "btnAutoTag"), Child<QAction>(*form, "btnSaveAs"), Child<QAction>(*form, "btnStat"), Child<QAction>(*form, "btnSearch")})
        EXPECT_TRUE(a->isEnabled());
    // An empty selection at 5 puts the caret after "hello", so the insertion is a plain edit.
    form->Editor().Select(5, 0);
    form->Editor().SetSelText("!");
    EXPECT_EQ(form->State().DocumentPanel(), dir.path("a.txt") + "*");
    EXPECT_EQ(form->State().StateWord(), "Unsaved");
    // A second edit must not append a second star.
    form->Editor().SetSelText("?");
    EXPECT_EQ(form->State().DocumentPanel().count('*'), 1);
    // Loading a code list drops the mark even though nothing was saved, so the star tells of
    // changes since the last load or save.
    loadCodes(codeList);
    EXPECT_EQ(form->State().DocumentPanel(), dir.path("a.txt"));
    EXPECT_EQ(form->State().StateWord(), "Doc");
}

TEST_F(FormTest, SavesTheThreeTypesByteForByte)
{
    open(writeFile("in.txt", QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("中 a\r\nb").toUtf8()));
    loadCodes(codeList);
    // Type 1 is RTF, 2 is UTF-16 with a byte order mark and 3 is the ANSI code page. The typed
    // names cover both a missing extension, "u" giving "u.txt", and one already there, "a.txt"
    // staying as it is.
    struct Case {
        const char *typed;
        int type;
        const char *written;
        QByteArray bytes;
    } cases[] = {
        {"u", 2, "u.txt", QByteArray("\xFF\xFE") + utf16le(QString::fromUtf8("中 a\r\nb\r\n"))},
        {"a.txt", 3, "a.txt", ToAnsi(QString::fromUtf8("中 a\r\nb\r\n"))},
        {"r", 1, "r.rtf", {}},
    };
    for (const Case &c : cases) {
        answer(dir.path(c.typed), c.type);
        form->btnSaveAsClick();
        EXPECT_EQ(form->State().StateWord(), "Saved");
        EXPECT_EQ(form->State().DocumentPanel(), dir.path(c.written));
        // The RTF case leaves its bytes empty and is checked by reopening the file further down.
        if (!c.bytes.isEmpty()) {
            EXPECT_EQ(ReadBytes(dir.path(c.written)), c.bytes) << c.written;
        }
    }
    EXPECT_EQ(shownDialogs.last().InitialDir, dir.path());
    // The RTF reopens to the same text.
    open(dir.path("r.rtf"));
    EXPECT_EQ(form->Editor().Text(), QString::fromUtf8("中 a\r\nb\r\n"));
    // A saved Unicode file reopened and saved again gives the same bytes.
    open(dir.path("u.txt"));
    answer(dir.path("u2.txt"), 2);
    form->btnSaveAsClick();
    // The first save ended the text with a line break, and loading must not add another, or the
    // file would grow with every round.
    EXPECT_EQ(ReadBytes(dir.path("u2.txt")), ReadBytes(dir.path("u.txt")));
}

TEST(DocumentFiles, EnsureExtensionAndFolderPart)
{
    struct {
        const char *name, *ext, *result;
    } cases[] = {
        {"a", ".rtf", "a.rtf"},           {"a.RTF", ".rtf", "a.RTF.rtf"}, {"a.txt", ".rtf", "a.txt.rtf"},
        {"notes.txt.bak", ".txt", "notes.txt.bak"}, {"x.rtf", ".txt", "x.rtf.txt"},
    };
    // The extension counts as present wherever it stands in the name, so "notes.txt.bak" stays as
    // it is for ".txt". The comparison is case-sensitive, which is why "a.RTF" becomes
    // "a.RTF.rtf".
    for (auto &c : cases)
        EXPECT_EQ(EnsureExtension(c.name, c.ext), c.result);
    // The folder keeps its trailing separator, of either kind, and a name without a separator
    // gives an empty folder.
    EXPECT_EQ(FolderPart("/home/r/doc.txt"), "/home/r/");
    EXPECT_EQ(FolderPart("C:\\data\\x.txt"), "C:\\data\\");
    EXPECT_EQ(FolderPart("*"), "");
}

TEST_F(FormTest, EmptyDocumentSavesAsMarkOnlyOrNothing)
{
    open(writeFile("a.txt", "x"));
    loadCodes(codeList);
    form->Editor().SetText("");
    answer(dir.path("e.txt"), 2);
    form->btnSaveAsClick();
    // Type 2 writes its byte order mark even with no text after it, while type 3 has no mark and
    // leaves a file of zero bytes.
    EXPECT_EQ(ReadBytes(dir.path("e.txt")), QByteArray("\xFF\xFE"));
    answer(dir.path("f.txt"), 3);
    form->btnSaveAsClick();
    // Existence is checked apart from the content, so that a file never written cannot pass for an
    // empty one.
    EXPECT_TRUE(QFileInfo::exists(dir.path("f.txt")));
    EXPECT_EQ(ReadBytes(dir.path("f.txt")), QByteArray());
}

TEST_F(FormTest, BackupRulesAndSaveRemovesTheBackup)
{
    const QString backup = dir.path("backup.tmp");
    // Blank document: no backup.
    open(writeFile("blank.txt", "x"));
    loadCodes(codeList);
    // Two spaces are a blank document, so the tick has nothing worth keeping.
    form->Editor().SetText("  ");
    backupTick();
    EXPECT_FALSE(QFileInfo::exists(backup));
    // Text but panel 2 empty: no backup.
    form->Editor().SetText("text");
    form->State().SetDocumentPath("");
    backupTick();
    EXPECT_FALSE(QFileInfo::exists(backup));
    // The document panel only has to be non-empty for a backup; it need not name a real file.
    form->State().SetDocumentPath("*");
    // Set beforehand so that the tick can be seen to clear the state word.
    form->State().SetStateWord("Unsaved");
    backupTick();
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_EQ(form->State().StateWord(), "");
    // The backup is RTF even though the document came from a .txt file.
    EXPECT_TRUE(ReadBytes(backup).startsWith("{\\rtf"));
    answer(dir.path("saved"), 1);
    form->btnSaveAsClick();
    EXPECT_FALSE(QFileInfo::exists(backup));
}

TEST_F(FormTest, ClosePromptGuardsUnsavedWork)
{
    // No code list: never asks.
    open(writeFile("a.txt", "x"));
    {
        // Goes through the real close event, while the later steps call FormCloseQuery directly to
        // read its verdict.
        QCloseEvent e;
        QCoreApplication::sendEvent(form.get(), &e);
        EXPECT_TRUE(e.isAccepted());
        EXPECT_TRUE(confirmTexts.isEmpty());
    }
    loadCodes(codeList);
    form->Editor().SetSelText("y");
    // Yes, then cancel the save dialog: stays open, still marked.
    confirms.push_back(TAnswer::Yes);
    answerCancel();
    // Starts as true, so a false afterwards must have been written by the handler.
    bool canClose = true;
    form->FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    EXPECT_EQ(confirmTexts, QStringList{"Save the file?"});
    EXPECT_TRUE(form->State().DocumentPanel().contains('*'));
    // Yes and save: stays open; closing again needs no prompt.
    confirms.push_back(TAnswer::Yes);
    answer(dir.path("b"), 2);
    form->FormCloseQuery(canClose);
    // Even a successful save refuses this close. The save has removed the mark, though, so the
    // next attempt passes without asking and the count of questions stays at two.
    EXPECT_FALSE(canClose);
    EXPECT_EQ(form->State().DocumentPanel(), dir.path("b.txt"));
    form->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(confirmTexts.size(), 2);
    // No discards; a box closed without an answer keeps the window.
    form->Editor().SetSelText("z");
    // The order matters: the closed box leaves the document marked, so the same edit can then be
    // asked about again and answered with No.
    confirms.push_back(TAnswer::Closed);
    form->FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    confirms.push_back(TAnswer::No);
    form->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
}

// Open File over unsaved coding asks as the close prompt does, once a file is
// chosen: No opens the new file, Yes saves first, a closed box or a cancelled
// Save keeps the coded document; a cancelled Open File never asks.
TEST_F(FormTest, OpenFileGuardsUnsavedWork)
{
    // A row scripts one run: the reply to the question, what the Save dialog gets if it opens, and
    // whether the new file should end up in the editor.
    struct Case {
        const char *name;
        std::vector<TAnswer> replies;
        const char *saveAs; // answers the Save dialog that Yes opens; null cancels it
        bool opened;        // the new document replaced the coded one
    };
    const Case cases[] = {
        {"No", {TAnswer::No}, nullptr, true},
        {"Yes and save", {TAnswer::Yes}, "saved", true},
        // A "*" of the saved path's own is no unsaved mark.
        {"Yes and save into a folder with a star", {TAnswer::Yes}, "a*b/saved", true},
        {"Yes, Save cancelled", {TAnswer::Yes}, nullptr, false},
        {"box closed", {TAnswer::Closed}, nullptr, false},
    };
    // Saving does not create folders, so the one with the star has to exist beforehand.
    QDir(dir.path()).mkdir("a*b");
    const QString next = writeFile("next.txt", "new text");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(writeFile("coded.txt", "old text"));
        loadCodes(codeList);
        form->Editor().SetSelText("typed ");
        // Taken after the edit, so that keeping the document means keeping the typed text as well.
        const QString coded = form->Editor().Text();
        // Cleared after the setup, so that only questions raised by the clicks below are counted.
        confirmTexts.clear();
        answerCancel();
        form->btnOpenClick();
        EXPECT_TRUE(confirmTexts.isEmpty()) << "a cancelled Open File asked";
        // Answers are used in the order they are queued: first the file for Open, then the one for
        // the Save dialog that a Yes brings up.
        answer(next);
        confirms.assign(c.replies.begin(), c.replies.end());
        if (c.replies.front() == TAnswer::Yes) {
            if (c.saveAs)
                answer(dir.path(c.saveAs), 2);
            else
                answerCancel();
        }
        form->btnOpenClick();
        EXPECT_EQ(confirmTexts, QStringList{"Save the file?"});
        EXPECT_EQ(form->Editor().Text(), c.opened ? QStringLiteral("new text\r\n") : coded);
        // Only a star at the very end is looked at, since one further inside would belong to the
        // path.
        EXPECT_EQ(form->State().DocumentPanel().endsWith('*'), !c.opened);
        if (c.saveAs) {
            EXPECT_TRUE(QFile::exists(dir.path(QString(c.saveAs) + ".txt")));
        }
        // An answer left over would mean that an expected dialog was not shown. Clearing it keeps
        // such a failure out of the next case.
        EXPECT_TRUE(files.empty());
        files.clear();
    }
}

// A "*" of the path's own is never the unsaved mark: only the one a change appends
// makes the close prompt ask, and Code List removes only that one.
TEST_F(FormTest, StarInThePathIsNotTheUnsavedMark)
{
    // The star sits in the folder, in the file name and at the very end. The last is the hardest:
    // unchanged, the panel already ends in a star, and after an edit it reads "end.txt**".
    const char *paths[] = {"a*b/doc.txt", "notes*.txt", "end.txt*"};
    for (const char *name : paths) {
        SCOPED_TRACE(name);
        QDir().mkpath(QFileInfo(dir.path(name)).path());
        const QString path = writeFile(name, "text");
        const QString folder = QFileInfo(path).path() + '/';
        confirmTexts.clear();
        open(path);
        loadCodes(codeList);
        EXPECT_EQ(form->State().DocumentPanel(), path);
        // Starts as false, so that the handler has to grant the close itself.
        bool canClose = false;
        form->FormCloseQuery(canClose);
        EXPECT_TRUE(canClose);
        EXPECT_TRUE(confirmTexts.isEmpty());

        form->Editor().SetSelText("!");
        form->Editor().SetSelText("?");
        EXPECT_EQ(form->State().DocumentPanel(), path + "*");
        answerCancel();
        form->btnSaveAsClick();
        // The dialog's folder must come from the path as it is, neither cut at the folder's own
        // star nor disturbed by the appended one.
        EXPECT_EQ(shownDialogs.last().InitialDir, folder);
        confirms.push_back(TAnswer::Closed);
        form->FormCloseQuery(canClose);
        EXPECT_FALSE(canClose);
        EXPECT_EQ(confirmTexts.size(), 1);

        // Exactly one star goes: "end.txt**" returns to "end.txt*", and the close that follows
        // asks nothing, so the count stays at one.
        loadCodes(codeList);
        EXPECT_EQ(form->State().DocumentPanel(), path);
        form->FormCloseQuery(canClose);
        EXPECT_TRUE(canClose);
        EXPECT_EQ(confirmTexts.size(), 1);
    }
}

// A failed save is reported and the document stays marked as unsaved.
TEST_F(FormTest, FailedSaveIsReportedAndKeepsTheMark)
{
    open(writeFile("a.txt", "x"));
    loadCodes(codeList);
    form->Editor().SetSelText("y");
    // Puts a backup in place first, so that the end of the test can show a failed save leaving it
    // there.
    backupTick();
    ASSERT_TRUE(QFileInfo::exists(dir.path("backup.tmp")));
    // Read after the tick, because a backup clears the state word and an earlier reading would
    // differ for that reason alone.
    const QString before0 = form->State().StateWord(), before2 = form->State().DocumentPanel();
    answer(dir.path("no/such/folder/x"), 2);
    form->btnSaveAsClick();
    ASSERT_EQ(messages.size(), 1);
    // The message names the path really tried, with the extension already added to the typed "x".
    EXPECT_TRUE(messages[0].contains(dir.path("no/such/folder/x.txt"))) << messages[0].toStdString();
    EXPECT_EQ(form->State().StateWord(), before0);
    EXPECT_EQ(form->State().DocumentPanel(), before2);
    // The edit is in no saved file at this point, so the backup is still needed.
    EXPECT_TRUE(QFileInfo::exists(dir.path("backup.tmp")));
}

// Saving under the name of another existing file (someone's coded transcript) asks
// first, and No leaves it as it was; the document's own file is saved over without
// a question.
TEST_F(FormTest, SaveOverAnotherFileAsksFirst)
{
    open(writeFile("a.txt", "x"));
    loadCodes(codeList);
    form->Editor().SetSelText("y");
    const QByteArray theirs = "another coded transcript\r\n";
    const QString other = writeFile("b.txt", theirs);
    confirms = {TAnswer::No};
    answer(dir.path("b"), 2);
    form->btnSaveAsClick();
    EXPECT_EQ(confirmTexts, QStringList{"\"" + QDir::toNativeSeparators(other) + "\" already exists.\nDo you want to replace it?"});
    EXPECT_EQ(ReadBytes(other), theirs);
    EXPECT_TRUE(form->State().Unsaved());
    confirmTexts.clear();
    answer(dir.path("a.txt"), 2);
    form->btnSaveAsClick();
    EXPECT_TRUE(confirmTexts.isEmpty());
    EXPECT_FALSE(form->State().Unsaved());
}

// A document that cannot be read does not cost the one in the editor.
TEST_F(FormTest, UnreadableFileLeavesTheEditorAsItWas)
{
    open(writeFile("a.txt", "keep me"));
    // Opening a file sets "Doc", so a word set by hand reveals whether the failed open touched the
    // state.
    form->State().SetStateWord("Unsaved");
    open(dir.path("missing.txt"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(dir.path("missing.txt")));
    EXPECT_TRUE(messages[0].endsWith('.'));
    EXPECT_EQ(form->Editor().Text(), "keep me\r\n");
    EXPECT_EQ(form->State().DocumentPanel(), dir.path("a.txt"));
    EXPECT_EQ(form->State().StateWord(), "Unsaved");
}
