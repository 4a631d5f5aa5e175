// The memo commands on the real window.
#include <QFileInfo>

#include "Child.h"
#include "FormFixture.h"
#include "editor/DocumentFiles.h"
#include "app/MemoCommands.h"
#include "app/WindowState.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "editor/RichEdit.h"
#include "formats/ImportedSupport.h"
#include "platform/UserName.h"

namespace {

// Answers the memo dialog from a script and notes what it was shown.
struct MemoScript {
    QList<TMemoAnswer> answers;
    QStringList anchors, texts;
    QList<bool> existing;
    TMemoAsk ask()
    {
        return [this](QWidget *, const QString &anchor, const QString &text, bool exists) {
            anchors << anchor;
            texts << text;
            existing << exists;
            return answers.isEmpty() ? TMemoAnswer{} : answers.takeFirst();
        };
    }
};

} // namespace

TEST_F(FormTest, MemoCommandAddsEditsAndDeletesAMemoAsOneStepEach)
{
    open(writeFile("a.txt", "we moved to the city\r\nlast year"));
    TRichEdit &edit = form->Editor();
    form->State().ClearUnsaved();
    const int at = int(edit.Text().indexOf("the city"));
    MemoScript user;
    user.answers = {{TMemoAnswer::Save, "urban"}, {TMemoAnswer::Save, "urban move"}, {TMemoAnswer::Delete, {}}};

    // Without a code list, Save is out of reach until a memo changes the document.
    QAction *save = Child<QAction>(*form, "btnSaveAs");
    EXPECT_FALSE(save->isEnabled());
    ASSERT_TRUE(MemoCommand(*form, at, 8, user.ask()));
    EXPECT_TRUE(form->State().Unsaved());
    EXPECT_TRUE(save->isEnabled());
    ASSERT_EQ(AllMemos(edit).size(), 1);
    // Signed with the user's name, as a word processor signs a comment.
    EXPECT_EQ(AllMemos(edit)[0].Memo.Author, UserName());
    // From the caret inside it, the memo is edited.
    ASSERT_TRUE(MemoCommand(*form, at + 3, 0, user.ask()));
    EXPECT_EQ(AllMemos(edit)[0].Memo.Text, "urban move");
    ASSERT_TRUE(MemoCommand(*form, at + 3, 0, user.ask()));
    EXPECT_TRUE(AllMemos(edit).isEmpty());
    EXPECT_EQ(user.anchors, QStringList({"the city", "the city", "the city"}));
    EXPECT_EQ(user.texts, QStringList({"", "urban", "urban move"}));
    EXPECT_EQ(user.existing, QList<bool>({false, true, true}));

    edit.Undo();
    EXPECT_EQ(AllMemos(edit)[0].Memo.Text, "urban move");
    edit.Undo();
    EXPECT_EQ(AllMemos(edit)[0].Memo.Text, "urban");
    edit.Undo();
    EXPECT_TRUE(AllMemos(edit).isEmpty());

    // Cancel changes nothing; a caret outside any memo has nothing to put one on.
    ASSERT_TRUE(MemoCommand(*form, at, 8, user.ask()));
    EXPECT_TRUE(AllMemos(edit).isEmpty());
    EXPECT_FALSE(MemoCommand(*form, 1, 0, user.ask()));
    EXPECT_EQ(messages, QStringList{"Select the text for the memo first."});
}

TEST_F(FormTest, DocumentMemoAndTheMemosReport)
{
    Viewer viewer;
    open(writeFile("a.txt", "one\r\ntwo <b>three</b>"));
    MemosReportCommand(*form);
    EXPECT_EQ(messages, QStringList{"The document has no memos."});
    messages.clear();

    MemoScript user;
    user.answers = {{TMemoAnswer::Save, "about <it>"}};
    form->State().ClearUnsaved();
    DocumentMemoCommand(*form, user.ask());
    EXPECT_EQ(DocumentMemo(*form->Editor().document()), "about <it>");
    EXPECT_TRUE(form->State().Unsaved());
    const int at = int(form->Editor().Text().indexOf("three"));
    user.answers = {{TMemoAnswer::Save, "=1+1"}};
    MemoCommand(*form, at, 5, user.ask());

    MemosReportCommand(*form);
    ASSERT_EQ(viewer.opened.size(), 1);
    EXPECT_EQ(viewer.opened[0], QUrl::fromLocalFile(dir.path("memos.htm")));
    const QString html = QString::fromUtf8(ReadBytes(dir.path("memos.htm")));
    EXPECT_TRUE(html.contains("about &lt;it&gt;"));
    EXPECT_TRUE(html.contains("line 2, column 8"));
    EXPECT_TRUE(ReadBytes(dir.path("memos.csv")).contains("2,2,8,three,'=1+1,"));
    EXPECT_TRUE(form->isEnabled());

    // Deleting the document memo is one step too.
    user.answers = {{TMemoAnswer::Delete, {}}};
    DocumentMemoCommand(*form, user.ask());
    EXPECT_EQ(DocumentMemo(*form->Editor().document()), "");
    form->Editor().Undo();
    EXPECT_EQ(DocumentMemo(*form->Editor().document()), "about <it>");
}

TEST_F(FormTest, SavingMemosAsTextAsksFirst)
{
    open(writeFile("a.txt", "some text"));
    EXPECT_TRUE(ConfirmTextSave(*form, 2)); // no memos: nothing to ask
    EXPECT_TRUE(confirmTexts.isEmpty());
    AddMemo(form->Editor(), 0, 4, "m");
    EXPECT_TRUE(ConfirmTextSave(*form, 1)); // RTF keeps them
    EXPECT_TRUE(confirmTexts.isEmpty());
    confirms = {TAnswer::No, TAnswer::Closed, TAnswer::Yes};
    EXPECT_FALSE(ConfirmTextSave(*form, 2));
    EXPECT_FALSE(ConfirmTextSave(*form, 3));
    EXPECT_TRUE(ConfirmTextSave(*form, 3));
    ASSERT_EQ(confirmTexts.size(), 3);
    EXPECT_EQ(confirmTexts[0], "The document's memos cannot be kept in a text file. Save it as text anyway?");
}

TEST_F(FormTest, ColoringTheCodedSegmentsKeepsTheirMemos)
{
    open(writeFile("a.txt", "x <p>one two</p> y"));
    const int at = int(form->Editor().Text().indexOf("one"));
    AddMemo(form->Editor(), at - 3, 11, "on the segment");
    loadCodes("[Praise]\nbegin=<p>\nend=</p>\ncolor=00FF00\n"); // colours and shrinks the tags
    const QList<TMemoPlace> memos = AllMemos(form->Editor());
    ASSERT_EQ(memos.size(), 1);
    EXPECT_EQ(memos[0].Index, at - 3);
    EXPECT_EQ(memos[0].Length, 11);
    EXPECT_EQ(memos[0].Memo.Text, "on the segment");
}

// Auto Code puts the memos back on their text, also when a faulty pattern ends the
// run with the earlier codes' tags in it.
TEST_F(FormTest, AutoCodeKeepsTheMemosAlsoWhenAPatternFails)
{
    open(writeFile("a.txt", "we talked about work and home"));
    loadCodes("[Work]\nbegin=<w>\nend=</w>\ncolor=00FF00\nregExpr=work\n"
              "[Bad]\nbegin=<b>\nend=</b>\ncolor=FF0000\nregExpr=(\n");
    AddMemo(form->Editor(), int(form->Editor().Text().indexOf("home")), 4, "where she lives");
    form->btnAutoTagClick();
    ASSERT_TRUE(form->Editor().Text().contains("<w>work</w>"));
    const QList<TMemoPlace> memos = AllMemos(form->Editor());
    ASSERT_EQ(memos.size(), 1);
    EXPECT_EQ(form->Editor().Text().mid(memos[0].Index, memos[0].Length), "home");
    EXPECT_EQ(memos[0].Memo.Text, "where she lives");
    EXPECT_EQ(MarkedText(*form->Editor().document()), QStringList{"home"});
}

// Each memo stays on its own characters, also where a tag holds the same letters as
// the text it goes around, and where a match ends inside a line break.
TEST_F(FormTest, AutoCodeKeepsEachMemoOnItsOwnText)
{
    open(writeFile("a.txt", "Q: about my family\r\nA: we moved home"));
    loadCodes("[Family]\nbegin=<family>\nend=</family>\ncolor=00FF00\nregExpr=family\n"
              "[Question]\nbegin=<q>\nend=</q>\ncolor=FF0000\nregExpr=Q:.*\n"
              "[Home]\nbegin=<ho>\nend=</ho>\ncolor=0000FF\nregExpr=home\n");
    TRichEdit &edit = form->Editor();
    const QStringList on = {"family", "my fam", "A: we", "home", "Q"};
    for (const QString &text : on)
        AddMemo(edit, int(edit.Text().indexOf(text)), int(text.size()), text);
    form->btnAutoTagClick();
    ASSERT_TRUE(edit.Text().contains("<family>family</family>")) << edit.Text().toStdString();
    const QList<TMemoPlace> memos = AllMemos(edit);
    ASSERT_EQ(memos.size(), on.size());
    for (const TMemoPlace &m : memos) {
        // A memo over a match's edge takes in the tag put there.
        const QString expected = m.Memo.Text == "my fam" ? "my <family>fam" : m.Memo.Text;
        EXPECT_EQ(edit.Text().mid(m.Index, m.Length).toStdString(), expected.toStdString())
            << edit.Text().toStdString();
    }
}

// A selection of line breaks alone (the break right after a segment's end tag, an
// empty line) has no text to hold a memo, which would be kept nowhere: the command
// says so before the memo is written.
TEST_F(FormTest, MemoCommandNeedsTextNotOnlyLineBreaks)
{
    open(writeFile("a.txt", "x <p>one</p>\r\n\r\nnext"));
    TRichEdit &edit = form->Editor();
    const int afterTag = int(edit.Text().indexOf("\r"));
    MemoScript user;
    for (const auto &[start, length] : {std::pair{afterTag, 2}, std::pair{afterTag, 4}, std::pair{afterTag + 2, 1}}) {
        SCOPED_TRACE(length);
        messages.clear();
        user.answers = {{TMemoAnswer::Save, "after the tag"}};
        EXPECT_FALSE(MemoCommand(*form, start, length, user.ask()));
        EXPECT_EQ(messages, QStringList{"Select the text for the memo first."});
    }
    EXPECT_TRUE(user.anchors.isEmpty());
    EXPECT_FALSE(HasMemos(*edit.document()));
    EXPECT_EQ(AddMemo(edit, afterTag, 4, "m"), 0);
    // From the end tag on, the memo has text to hold it.
    user.answers = {{TMemoAnswer::Save, "on the tag"}};
    EXPECT_TRUE(MemoCommand(*form, afterTag - 4, 6, user.ask()));
    ASSERT_EQ(AllMemos(edit).size(), 1);
    EXPECT_EQ(edit.Text().mid(AllMemos(edit)[0].Index, AllMemos(edit)[0].Length), "</p>");
}

// Every comment of a .docx becomes a memo, also one on a point (inserted with
// nothing selected, a reference without a range, a range that never ends): on the
// character before it. One that is nowhere in the text joins the document memo, and
// the open says so. Saved as RTF and opened again, the memos are as they were, their
// paragraphs' CR LF included.
TEST_F(FormTest, OpeningADocxKeepsEveryComment)
{
    const QString w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    auto r = [](const char *text) { return QStringLiteral("<w:r><w:t>%1</w:t></w:r>").arg(text); };
    auto ref = [](int id) { return QStringLiteral("<w:r><w:commentReference w:id=\"%1\"/></w:r>").arg(id); };
    auto mark = [](const char *kind, int id) { return QStringLiteral("<w:commentRange%1 w:id=\"%2\"/>").arg(kind).arg(id); };
    const QString body = "<w:p>" + r("Ab") + mark("Start", 1) + mark("End", 1) + ref(1) + r("cd") + ref(2) + r("ef") +
                         mark("Start", 3) + r("gh") + "</w:p>";
    auto comment = [](int id, const char *paragraphs) {
        return QStringLiteral("<w:comment w:id=\"%1\" w:author=\"Mei\">%2</w:comment>").arg(id).arg(paragraphs);
    };
    const QString comments = comment(1, "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>more</w:t></w:r></w:p>") +
                             comment(2, "<w:p><w:r><w:t>two</w:t></w:r></w:p>") +
                             comment(3, "<w:p><w:r><w:t>three</w:t></w:r></w:p>") +
                             comment(4, "<w:p><w:r><w:t>four</w:t></w:r></w:p><w:p><w:r><w:t>five</w:t></w:r></w:p>");
    const QByteArray docx = MakeZip(
        {{"word/document.xml", ("<w:document " + w + "><w:body>" + body + "</w:body></w:document>").toUtf8()},
         {"word/_rels/document.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"r1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\" Target=\"comments.xml\"/>"
          "</Relationships>"},
         {"word/comments.xml", ("<w:comments " + w + ">" + comments + "</w:comments>").toUtf8()}});
    const QString path = writeFile("a.docx", docx);
    open(path);
    TRichEdit &edit = form->Editor();
    auto described = [&] {
        QStringList out;
        for (const TMemoPlace &m : AllMemos(edit))
            out << edit.Text().mid(m.Index, m.Length) + "=" + m.Memo.Text + " (" + m.Memo.Author + ")";
        return out;
    };
    const QStringList memos = {"b=one\r\nmore (Mei)", "d=two (Mei)", "f=three (Mei)"};
    EXPECT_EQ(described(), memos);
    EXPECT_EQ(DocumentMemo(*edit.document()), "four\r\nfive");
    EXPECT_EQ(messages, QStringList{"A comment in \"" + path + "\" is on no text of the document: it is in the "
                                    "document memo now."});

    ASSERT_TRUE(SaveDocument(edit, dir.path("a.rtf"), stRichText));
    messages.clear();
    open(dir.path("a.rtf"));
    EXPECT_EQ(described(), memos);
    EXPECT_EQ(DocumentMemo(*edit.document()), "four\r\nfive");
    EXPECT_TRUE(messages.isEmpty());
}
