// The memo commands on the real window.
#include <QFileInfo>

#include "FormFixture.h"
#include "app/MemoCommands.h"
#include "app/WindowState.h"
#include "platform/Memos.h"
#include "platform/RichEdit.h"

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

    ASSERT_TRUE(MemoCommand(*form, at, 8, user.ask()));
    EXPECT_TRUE(form->State().Unsaved());
    ASSERT_EQ(AllMemos(edit).size(), 1);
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
    const QByteArray page = ReadBytes(dir.path("memos.htm"));
    const QString html = QString::fromUtf16(reinterpret_cast<const char16_t *>(page.constData() + 2),
                                            (page.size() - 2) / 2);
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

TEST_F(FormTest, ColouringTheCodedSegmentsKeepsTheirMemos)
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
    EXPECT_EQ(MarkedText(form->Editor()), QStringList{"home"});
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
