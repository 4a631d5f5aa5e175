// The exchange commands of the Study drop-down on the real window.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QProgressBar>
#include <QTextDocument>

#include "Child.h"
#include "FormFixture.h"
#include "exchange/Project.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "formats/Rtf.h"
#include "editor/RichEdit.h"
#include "formats/Zip.h"

namespace {

// Two codes around a divider. The "[-]" entry is not a code, so the exports below count 2 codes
// from three entries.
const char *Codes = "[Praise]\nabbr=PRS\nbegin=<prs>\nend=</prs>\ncolor=2E8B57\ndescription=Good things\n"
                    "[-]\n[家庭]\nbegin=<jt>\nend=</jt>\ncolor=B7950B\n";

// Drives the commands through the Study menu's own actions. Dialog answers are queued before a
// command is triggered, in the order in which its dialogs open.
class ExchangeCommand : public FormTest {
protected:
    void run(const char *action)
    {
        // findChild goes by object name and would also find an action that is a child of the menu
        // but not listed in it, so the list is checked as well. A failed ASSERT leaves only this
        // helper; the calling test goes on.
        QAction *a = Child<QMenu>(*form, "mnuStudy")->findChild<QAction *>(action);
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(Child<QMenu>(*form, "mnuStudy")->actions().contains(a));
        a->trigger();
    }
    // Export Documents as Project of the chosen files into the project to.
    void exportDocuments(const QStringList &chosen, const QString &to)
    {
        // The scripted handler gives one path per dialog, so the multiple choice is answered here
        // and the other dialogs, such as the save dialog that takes "to", are passed on to it. The
        // copy is captured by value because script.fileDialog itself is overwritten on the next
        // line.
        auto scripted = script.fileDialog;
        script.fileDialog = [&, scripted](TFileDialog &d) {
            if (!d.MultiSelect)
                return scripted(d);
            shownDialogs.append(d);
            d.FileNames = chosen;
            // The first name also stands in FileName, so chosen must not be empty.
            d.FileName = chosen[0];
            return true;
        };
        answer(to);
        run("actExportDocuments");
        // Has to be put back before returning: the lambda refers to chosen, which the callers pass
        // as a temporary list.
        script.fileDialog = scripted;
    }
};

} // namespace

TEST_F(ExchangeCommand, ExportedProjectComesBackAsTheSameCodedDocument)
{
    // Four segments from two codes, nested both ways round: jt inside prs on the first line, prs
    // inside jt on the second. The Chinese text makes character positions differ from UTF-8 byte
    // positions.
    const QString coded = QString::fromUtf8("I: <prs>Fine <jt>family</jt></prs>.\r\nR: 我<jt>妈妈<prs>很好</prs></jt>。\r\n");
    // The three bytes in front are the UTF-8 byte order mark. They are not part of coded, which
    // the editor must show again at the end.
    open(writeFile("interview.txt", "\xEF\xBB\xBF" + coded.toUtf8()));
    loadCodes(Codes);
    // Typed without an extension; the message below shows that ".qdpx" was added.
    answer(dir.path("study"));
    run("actExportProject");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Wrote the project \"" + dir.path("study.qdpx") + "\": 1 document, 4 coded segments, 2 codes."
                           "\nTags, abbreviations, icons and patterns stay in the code list: projects have no place "
                           "for them.");
    // The first save dialog starts in the document's folder.
    EXPECT_EQ(shownDialogs.last().InitialDir, dir.path());
    EXPECT_EQ(shownDialogs.last().Filter, "REFI-QDA Project (*.qdpx)|*.qdpx");

    // The import takes two answers: the project to read, then a base name from which both back.txt
    // and back.ini are made.
    answer(dir.path("study.qdpx"));
    QDir().mkpath(dir.path("out"));
    answer(dir.path("out/back"));
    run("actImportDocuments");
    // A later save dialog starts in the folder of the file chosen before.
    EXPECT_EQ(shownDialogs.last().InitialDir, dir.path());
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].startsWith("Wrote 1 document with 4 coded segments and their code list:\n" +
                                       dir.path("out/back.txt") + "\n" + dir.path("out/back.ini") + "\n"))
        << messages[1].toStdString();
    // The code list keeps the loaded one's entries as its file has them: no icon
    // path where the file names none.
    EXPECT_FALSE(ReadBytes(dir.path("out/back.ini")).contains("ico=")) << ReadBytes(dir.path("out/back.ini")).data();
    open(dir.path("out/back.txt"));
    // The tags are back in the text exactly as they were, nesting and line ends included.
    EXPECT_EQ(form->Editor().Text(), coded);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->Progress()->isVisible());
}

TEST_F(ExchangeCommand, ExportsExplainWhatIsMissing)
{
    open(writeFile("a.txt", "text"));
    // Emptied so that the check below sees only dialogs of the exports: a missing code list must
    // be told before any file is asked for.
    shownDialogs.clear();
    for (const char *action : {"actExportProject", "actExportDocuments", "actExportCodebook"})
        run(action);
    EXPECT_TRUE(shownDialogs.isEmpty());
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], "Export Project needs a code list with codes: load one with Code List first.");
    EXPECT_EQ(messages[1], "Export Documents as Project needs a code list with codes: load one with Code List first.");
    // A list holding just a divider has an entry but no code, and is refused like no list at all.
    loadCodes("[-]\n");
    run("actExportCodebook");
    EXPECT_EQ(messages.last(), "Export Codebook needs a code list with codes: load one with Code List first.");
    loadCodes(Codes);
    shownDialogs.clear();
    // The code list is loaded now, so the document is what is missing: an emptied editor counts as
    // no open document, although a.txt was opened.
    form->Editor().SetText(QString());
    run("actExportProject");
    EXPECT_EQ(messages.last(), "Export Project needs an open document: open one with Open File first.");
    EXPECT_TRUE(shownDialogs.isEmpty());
}

TEST_F(ExchangeCommand, SeveralChosenDocumentsMakeOneProject)
{
    open(writeFile("a.txt", "<prs>one</prs>"));
    loadCodes(Codes);
    // b has two segments and a stray </jt>, c has one, and d has only a tag the list does not
    // know: 3 segments in 3 documents. The open a.txt is not among the chosen files, so its
    // segment is not counted.
    exportDocuments({writeFile("b.txt", "<jt>two</jt> <prs>2</prs> </jt>"),
                     writeFile("c.rtf", "{\\rtf1 \\u23478?<jt>three</jt>}"),
                     writeFile("d.txt", "<other>not coded here</other>")},
                    dir.path("two.qdpx"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Wrote the project \"" + dir.path("two.qdpx") +
                                       "\": 3 documents, 3 coded segments, 2 codes.\n"));
    EXPECT_TRUE(messages[0].endsWith("\nNo segment of the loaded code list in: d."
                                     "\n1 tag without a partner went into the text as it stands."))
        << messages[0].toStdString();
    EXPECT_EQ(shownDialogs[0].Filter, 
              "Text or Rich Text Format(*.txt;*.rtf)|*.txt;*.rtf|Word, OpenDocument or PDF(*.docx;*.odt;*.pdf)|*.docx;*.odt;*.pdf|All documents(*.txt;*.rtf;*.docx;*.odt;*.pdf)|*.txt;*.rtf;*.docx;*.odt;*.pdf");
    const TExchangeProject p = ReadProjectFile(dir.path("two.qdpx"));
    ASSERT_EQ(p.Sources.size(), 3);
    EXPECT_EQ(p.Sources[0].Name, "b");
    EXPECT_EQ(p.Sources[1].Text, QString::fromUtf8("家three"));
    EXPECT_TRUE(form->isEnabled());
}

// The chosen documents' memos go into the project as Export Project writes them:
// a rich-text file's own, and a word processor's comments.
TEST_F(ExchangeCommand, ExportedDocumentsTakeTheirMemos)
{
    open(writeFile("a.txt", "<prs>one</prs>"));
    loadCodes(Codes);
    QTextDocument doc;
    doc.setPlainText(QString::fromUtf8("<prs>我的</prs> words"));
    // In the tagged text "words" covers 14 to 19, the end not included. The project's text lacks
    // <prs> and </prs>, 5 + 6 = 11 characters, so the note is expected at 3-8.
    AddMemo(doc, 14, 19, "on words");
    SetDocumentMemo(doc, "on the whole");
    exportDocuments({writeFile("m.rtf", WriteRtf(doc)), DataPath("formats/libreoffice.docx")}, dir.path("m.qdpx"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("\n3 memos went as descriptions of selections and of the document."))
        << messages[0].toStdString();
    const TExchangeProject p = ReadProjectFile(dir.path("m.qdpx"));
    ASSERT_EQ(p.Sources.size(), 2);
    QStringList notes;
    for (const TExchangeNote &n : p.Notes)
        notes << QStringLiteral("%1 %2-%3 %4").arg(n.Source).arg(n.Start).arg(n.End).arg(n.Text);
    ASSERT_EQ(notes.size(), 3);
    // A memo on the whole document has no range: start and end are both -1, which the pattern
    // above prints as "-1--1".
    EXPECT_EQ(notes[0], "m -1--1 on the whole");
    EXPECT_EQ(notes[1], "m 3-8 on words");
    EXPECT_TRUE(notes[2].startsWith("libreoffice ")) << notes[2].toStdString();
}

TEST_F(ExchangeCommand, ExportedCodebookImportsAsACodeListThatLoads)
{
    open(writeFile("a.txt", "text"));
    loadCodes(Codes);
    answer(dir.path("book.qdc"));
    run("actExportCodebook");
    EXPECT_EQ(messages.last(), "Wrote the codebook \"" + dir.path("book.qdc") + "\" with 2 codes.");
    answer(dir.path("book.qdc"));
    answer(dir.path("new"));
    run("actImportCodebook");
    EXPECT_EQ(messages.last(), "Wrote the code list \"" + dir.path("new.ini") + "\" with 2 codes. Load it with Code List.");
    // The import only writes the list; it has to be loaded like any other.
    loadCodesFile(dir.path("new.ini"));
    ASSERT_EQ(Tags.size(), 2);
    EXPECT_EQ(Tags[0].Name, "Praise");
    // The code list had <prs>, but a codebook carries no tags, so the import makes them from the
    // code's name. The divider is gone as well, which leaves two entries.
    EXPECT_EQ(Tags[0].BeginTag, "<Praise>");
    EXPECT_EQ(Tags[0].ColorHex, "2E8B57");
    EXPECT_EQ(Tags[0].Description, "Good things");
    EXPECT_EQ(Tags[1].Name, "家庭");
    EXPECT_EQ(form->State().CodeListName(), "new.ini");
}

TEST_F(ExchangeCommand, DamagedFileEndsInTheErrorReportAndCancelDoesNothing)
{
    answer(writeFile("broken.qdpx", "not a zip"));
    answer(dir.path("out.txt"));
    run("actImportDocuments");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "\"" + dir.path("broken.qdpx") + "\" is not a REFI-QDA project: it is not a zip archive.");
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->Progress()->isVisible());
    answerCancel();
    run("actImportCodebook");
    // Here a file is chosen before the cancel. Although it is damaged, the run ends without a
    // further message.
    answer(dir.path("broken.qdpx"));
    answerCancel();
    run("actImportCodebook");
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(QFile::exists(dir.path("out.txt")));
}

// A "*" in the document's own folder is part of its path, not the unsaved mark.
TEST_F(ExchangeCommand, DocumentFolderWithAStarKeepsIt)
{
    QDir().mkpath(dir.path("a*b"));
    open(writeFile("a*b/interview.txt", "I: <prs>fine</prs>"));
    loadCodes(Codes);
    // The first pass has no unsaved mark, the second has one after the file name. Only that last
    // star may be dropped: cutting at the first one or removing both would lose the folder "a*b".
    for (bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "as opened");
        if (edited) {
            form->Editor().Select(0, 0);
            form->Editor().SetSelText("x");
            ASSERT_TRUE(form->State().DocumentPanel().endsWith("interview.txt*"));
        }
        // A cancelled dialog is still recorded, so its folder can be checked. No file gets chosen,
        // so the second pass starts from the document's folder again.
        answerCancel();
        run("actExportProject");
        EXPECT_EQ(shownDialogs.last().InitialDir, dir.path("a*b/"));
    }
}

// The save dialogs ask before a file is replaced, on the name as it is written
// (extension added); No shows the dialog again.
TEST_F(ExchangeCommand, SaveDialogsAskBeforeReplacing)
{
    open(writeFile("a.txt", "<prs>text</prs>"));
    loadCodes(Codes);
    const QString codeList = writeFile("codes.ini", "[A]\nbegin=<a>\nend=</a>\n");
    const QString book = writeFile("book.qdc", "mine");
    // The order matters: the first case ends by replacing "mine" in book.qdc with a real codebook,
    // which the last case then imports.
    const struct {
        const char *action, *written;
        QString exists;
    } cases[] = {
        {"actExportCodebook", "book.qdc", book},
        {"actExportProject", "study.qdpx", writeFile("study.qdpx", "mine")},
        {"actImportCodebook", "codes.ini", codeList},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        messages.clear();
        confirmTexts.clear();
        if (QString(c.action) == "actImportCodebook")
            answer(book);
        // For "book.qdc" this types "book". No file has that bare name, so the question appears
        // only if the check is made after the extension is added.
        const QString typed = QFileInfo(c.exists).completeBaseName();
        // No, then cancel: nothing is written.
        answer(dir.path(typed));
        // Answers the dialog that opens again after No.
        answerCancel();
        confirms = {TAnswer::No};
        run(c.action);
        EXPECT_EQ(confirmTexts, QStringList{"\"" + c.exists + "\" already exists.\nDo you want to replace it?"});
        EXPECT_TRUE(messages.isEmpty()) << messages.value(0).toStdString();
        EXPECT_EQ(ReadBytes(c.exists), c.action == QString("actImportCodebook") ? "[A]\nbegin=<a>\nend=</a>\n" : "mine");
        if (QString(c.action) == "actImportCodebook")
            answer(book);
        answer(dir.path(typed));
        confirms = {TAnswer::Yes};
        run(c.action);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains("\"" + dir.path(c.written) + "\"")) << messages[0].toStdString();
        EXPECT_NE(ReadBytes(c.exists), "mine");
    }
    // Save's own dialog replaces without asking, as it always has.
    confirmTexts.clear();
    // The file exists already, so a question would show up in confirmTexts.
    answer(dir.path("a.txt"), 2);
    form->btnSaveAsClick();
    EXPECT_TRUE(confirmTexts.isEmpty());
}

// What the import changed or left out closes its report.
TEST_F(ExchangeCommand, ImportTellsWhatItLeftOut)
{
    // A project made by hand whose one coding points to a code guid ending the same as A's but
    // starting with c instead of a, so it matches nothing in the codebook. The user Ann has no
    // place in a code list or document either.
    TZipWriter zip;
    zip.Add("project.qde", R"(<Project xmlns="urn:QDA-XML:project:1.0" name="p" origin="a tool">
<Users><User guid="11111111-1111-1111-1111-111111111111" name="Ann"/></Users>
<CodeBook><Codes><Code guid="aaaaaaaa-0000-0000-0000-000000000001" name="A" isCodable="true"/></Codes></CodeBook>
<Sources><TextSource guid="44444444-4444-4444-4444-444444444444" name="talk" plainTextPath="internal://t.txt">
<Coding guid="66666666-6666-6666-6666-666666666666"><CodeRef targetGUID="cccccccc-0000-0000-0000-000000000001"/></Coding>
</TextSource></Sources></Project>)");
    zip.Add("sources/t.txt", "text");
    WriteBytes(dir.path("p.qdpx"), zip.Bytes());
    answer(dir.path("p.qdpx"));
    answer(dir.path("back"));
    run("actImportDocuments");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith("with Statistics.\n\nAlso:\n1 coding in \"talk\" of a code that is not in the "
                                     "codebook was left out.\n1 user not taken (Ann)."))
        << messages[0].toStdString();
}
