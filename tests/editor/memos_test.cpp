#include <QTextBlock>
#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

#include "TestSupport.h"
#include "formats/ImportedDocument.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "editor/RichEdit.h"
#include "formats/Rtf.h"

namespace {

// "text of its range=memo" for every memo, in order.
using Strings = std::vector<std::string>;

Strings Described(const QTextDocument &doc)
{
    Strings out;
    const QString raw = doc.toRawText();
    for (const TMemo &m : AllMemos(doc))
        out.push_back((raw.mid(m.Start, m.End - m.Start).replace(QChar::ParagraphSeparator, u'|') + '=' + m.Text).toStdString());
    return out;
}

int IndexOf(const QTextDocument &doc, const QString &s) { return int(doc.toRawText().indexOf(s)); }

void Insert(QTextDocument &doc, int at, const QString &text, bool keepFormat = true)
{
    QTextCursor c(&doc);
    c.setPosition(at);
    if (keepFormat)
        c.insertText(text);
    else
        c.insertText(text, WithoutMemos(c.charFormat()));
}

// What coding a segment does to the text.
void Code(QTextDocument &doc, int from, int to, const QString &begin, const QString &end)
{
    InsertTagsAround(doc, from, to, begin, end);
}

TEST(Memos, AnchorsTravelWithTheTextAsItIsEdited)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("one two three\nfour five"));
    const int two = IndexOf(doc, "two");
    ASSERT_GT(AddMemo(doc, two, two + 3, "second"), 0);
    const int five = IndexOf(doc, "five");
    AddMemo(doc, five, five + 4, "last");
    EXPECT_EQ(Described(doc), Strings({"two=second", "five=last"}));

    Insert(doc, 0, "zero ");                        // before
    Insert(doc, IndexOf(doc, "wo"), "-");           // inside: it joins the memo
    Insert(doc, IndexOf(doc, "four"), "new line\n"); // a paragraph before the other
    EXPECT_EQ(Described(doc), Strings({"t-wo=second", "five=last"}));

    // Deleting a memo's text takes the memo with it; undo brings it back.
    QTextCursor c(&doc);
    c.setPosition(IndexOf(doc, "five"));
    c.setPosition(IndexOf(doc, "five") + 4, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    EXPECT_EQ(Described(doc), Strings({"t-wo=second"}));
    doc.undo();
    EXPECT_EQ(Described(doc), Strings({"t-wo=second", "five=last"}));
}

TEST(Memos, CodingKeepsTheMemoOnTheSegment)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("we moved to the city last year"));
    const int at = IndexOf(doc, "the city");
    AddMemo(doc, at, at + 8, "urban move");
    Code(doc, at, at + 8, "<place>", "</place>");
    EXPECT_EQ(doc.toPlainText(), "we moved to <place>the city</place> last year");
    EXPECT_EQ(Described(doc), Strings({"the city=urban move"}));
    // Coding the segment again, tags around tags: still on the text alone.
    const int tagged = IndexOf(doc, "<place>");
    Code(doc, tagged, tagged + 23, "<a>", "</a>");
    EXPECT_EQ(Described(doc), Strings({"the city=urban move"}));
    // Typing at the memo's end goes on with it, a memo-free format does not.
    Insert(doc, IndexOf(doc, "</place>"), "s", false);
    EXPECT_EQ(Described(doc), Strings({"the city=urban move"}));

    // Tags inside a wider memo join it; tags at the edge of a memo next to the
    // segment stay out of it; at the very start and over paragraph breaks too.
    QTextDocument wide;
    QTextCursor(&wide).insertText(QStringLiteral("ab cd\nef gh"));
    AddMemo(wide, 0, 10, "wide");   // "ab cd|ef gh" but the last letter
    AddMemo(wide, 3, 5, "segment"); // "cd"
    AddMemo(wide, 6, 8, "next");    // "ef", just after the break
    Code(wide, 3, 5, "<", ">");     // inside "wide", at the edges of "segment"
    Code(wide, 0, 2, "[", "]");     // at the document's start
    Code(wide, IndexOf(wide, "ef"), IndexOf(wide, "ef") + 2, "(", ")"); // after the break, inside "wide"
    EXPECT_EQ(Described(wide),
              Strings({"ab] <cd>|(ef) g=wide", "cd=segment", "ef=next"}));
    const QString raw = wide.toRawText();
    EXPECT_EQ(MemosAt(wide, int(raw.indexOf('<'))).size(), 1);
    EXPECT_EQ(MemosAt(wide, int(raw.indexOf('('))).size(), 1);
    EXPECT_EQ(MemosAt(wide, int(raw.indexOf('['))).size(), 0); // nothing before it
}

TEST(Memos, AddEditDeleteAreOneUndoStepEach)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("alpha beta\ngamma"));
    doc.clearUndoRedoStacks();
    // Across a paragraph break: one memo, one range.
    const int id = AddMemo(doc, IndexOf(doc, "beta"), IndexOf(doc, "gamma") + 2, "note");
    EXPECT_EQ(Described(doc), Strings({"beta|ga=note"}));
    EXPECT_TRUE(EditMemo(doc, id, "better note"));
    EXPECT_EQ(Described(doc), Strings({"beta|ga=better note"}));
    EXPECT_TRUE(DeleteMemo(doc, id));
    EXPECT_TRUE(AllMemos(doc).isEmpty());
    EXPECT_FALSE(DeleteMemo(doc, id));
    EXPECT_FALSE(EditMemo(doc, id, "gone"));

    doc.undo();
    EXPECT_EQ(Described(doc), Strings({"beta|ga=better note"}));
    doc.undo();
    EXPECT_EQ(Described(doc), Strings({"beta|ga=note"}));
    doc.undo();
    EXPECT_TRUE(AllMemos(doc).isEmpty());
    EXPECT_FALSE(doc.isUndoAvailable());
    doc.redo();
    doc.redo();
    EXPECT_EQ(Described(doc), Strings({"beta|ga=better note"}));
    doc.redo();
    EXPECT_TRUE(AllMemos(doc).isEmpty());

    // A deleted memo leaves nothing behind, on the paragraph break inside it neither
    // (which a writer takes for the next paragraph's format).
    EXPECT_TRUE(MemosOfFormat(doc.findBlock(IndexOf(doc, "gamma")).charFormat()).isEmpty());
    // A new memo never takes an id the undo history still knows.
    EXPECT_NE(AddMemo(doc, 0, 5, "new"), id);
}

TEST(Memos, OverlappingMemosAndPositions)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("abcdefgh"));
    const int outer = AddMemo(doc, 1, 7, "outer", "Ana");
    const int inner = AddMemo(doc, 3, 5, "inner");
    EXPECT_EQ(Described(doc), Strings({"bcdefg=outer", "de=inner"}));
    EXPECT_EQ(AllMemos(doc)[0].Author, "Ana");
    EXPECT_EQ(MemosAt(doc, 0).size(), 0);
    ASSERT_EQ(MemosAt(doc, 3).size(), 2);
    EXPECT_EQ(MemosAt(doc, 6).size(), 1);
    EXPECT_EQ(MemosAt(doc, 7).size(), 0);
    EXPECT_EQ(MemosIn(doc, 5, 8).size(), 1);
    EXPECT_TRUE(DeleteMemo(doc, inner));
    EXPECT_EQ(Described(doc), Strings({"bcdefg=outer"}));
    EXPECT_EQ(AllMemos(doc)[0].Id, outer);
    EXPECT_EQ(AddMemo(doc, 4, 4, "empty"), 0);
    EXPECT_EQ(AddMemo(doc, 8, 20, "past the end"), 0);
}

TEST(Memos, DocumentMemoIsUndoableAndGoesWithTheDocument)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QStringLiteral("text"));
    doc.clearUndoRedoStacks();
    SetDocumentMemo(doc, "about the interview");
    EXPECT_EQ(DocumentMemo(doc), "about the interview");
    SetDocumentMemo(doc, "");
    EXPECT_EQ(DocumentMemo(doc), "");
    doc.undo();
    EXPECT_EQ(DocumentMemo(doc), "about the interview");
    doc.undo();
    EXPECT_EQ(DocumentMemo(doc), "");
    doc.redo();
    EXPECT_EQ(DocumentMemo(doc), "about the interview");
    AddMemo(doc, 0, 2, "m");
    doc.clear();
    EXPECT_EQ(DocumentMemo(doc), "");
    EXPECT_TRUE(AllMemos(doc).isEmpty());
}

TEST(Memos, EditorIndexesCountLineBreaksAsCrLf)
{
    TRichEdit edit;
    edit.SetText("first\r\nsecond line\r\nthird");
    const int at = int(edit.Text().indexOf("line"));
    const int id = AddMemo(edit, at, 4, "n");
    ASSERT_GT(id, 0);
    QList<TMemoPlace> all = AllMemos(edit);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].Index, at);
    EXPECT_EQ(all[0].Length, 4);
    EXPECT_EQ(edit.Text().mid(all[0].Index, all[0].Length), "line");
    EXPECT_EQ(MemosAt(edit, at + 3).size(), 1);
    EXPECT_EQ(MemosAt(edit, at + 4).size(), 0);

    edit.Select(at - 3, 2);
    EXPECT_TRUE(MemosOfSelection(edit).isEmpty());
    edit.Select(at - 3, 5);
    EXPECT_EQ(MemosOfSelection(edit).size(), 1);
    edit.Select(at + 1, 0);
    EXPECT_EQ(MemosOfSelection(edit).size(), 1);

    // The editor's undo takes the memo off again, and a memo change counts as a change.
    int changes = 0;
    QObject::connect(&edit, &TRichEdit::Changed, [&] { ++changes; });
    EditMemo(*edit.document(), id, "changed");
    EXPECT_GT(changes, 0);
    edit.Undo();
    EXPECT_EQ(AllMemos(edit)[0].Memo.Text, "n");
}

} // namespace

TEST(Memos, ReplacingTheWholeTextCanPutTheMemosBack)
{
    TRichEdit edit;
    edit.SetText("a city\r\nhere");
    EXPECT_FALSE(HasMemos(*edit.document()));
    AddMemo(edit, 2, 4, "place");
    EXPECT_TRUE(HasMemos(*edit.document()));
    const QList<TMemoPlace> before = AllMemos(edit);

    // As Auto Code does: a whole new text with tags around the match.
    edit.ReplaceAllText("a <p>city</p>\r\nhere");
    EXPECT_TRUE(AllMemos(edit).isEmpty());
    // "<p>" went in at 2, "</p>" at 6.
    PutMemosBack(edit, before, [](int i, bool end) {
        return i + (i > 2 || (i == 2 && !end) ? 3 : 0) + (i > 6 || (i == 6 && !end) ? 4 : 0);
    });
    QList<TMemoPlace> after = AllMemos(edit);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(edit.Text().mid(after[0].Index, after[0].Length), "city");

    // One step: undo gives the old text with its memo, redo the new one with it.
    edit.Undo();
    EXPECT_EQ(edit.Text(), "a city\r\nhere");
    after = AllMemos(edit);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].Index, 2);
    edit.Redo();
    after = AllMemos(edit);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(edit.Text().mid(after[0].Index, after[0].Length), "city");
    EXPECT_EQ(after[0].Memo.Text, "place");

    EXPECT_FALSE(HasMemos(QTextDocument()));
    QTextDocument withDocumentMemo;
    SetDocumentMemo(withDocumentMemo, "x");
    EXPECT_TRUE(HasMemos(withDocumentMemo));
}

TEST(Memos, MemosAtFindsTheWholeRangeFromAnyOfItsCharacters)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("alpha beta\n\ngamma delta\nepsilon"));
    // Colours split the text into many fragments, inside memos too.
    QTextCharFormat red;
    red.setForeground(Qt::red);
    for (int at : {1, 4, 7, 13, 15, 20, 26}) {
        c.setPosition(at);
        c.setPosition(at + 1, QTextCursor::KeepAnchor);
        c.mergeCharFormat(red);
    }
    AddMemo(doc, 2, 8, "a");
    AddMemo(doc, 6, 14, "over an empty paragraph");
    AddMemo(doc, 0, 5, "b");
    AddMemo(doc, 12, 24, "to a paragraph's end");
    AddMemo(doc, 18, 30, "over a break");
    const QList<TMemo> all = AllMemos(doc);
    ASSERT_EQ(all.size(), 5);
    const QString raw = doc.toRawText();
    for (int p = 0; p < raw.size(); ++p) {
        if (raw[p] == QChar::ParagraphSeparator)
            continue;
        SCOPED_TRACE(p);
        QList<TMemo> want;
        for (const TMemo &m : all)
            if (m.Start <= p && p < m.End)
                want.append(m);
        EXPECT_EQ(MemosAt(doc, p), want);
    }
}

// A memo saved by the program comes back from a word processor: LibreOffice's .docx
// of the program's RTF holds it as a comment on the same text, and the RTF that
// LibreOffice makes of that .docx as a memo again.
TEST(Memos, SurviveAWordProcessorsRoundTrip)
{
    const QString dir = DataPath(QStringLiteral("rtf/memos/"));
    QTextDocument ours;
    ReadRtf(ReadBytes(dir + "velmora.rtf"), ours);
    const QList<TMemo> saved = AllMemos(ours);
    ASSERT_EQ(saved.size(), 1);
    const auto textOf = [](const QTextDocument &doc, const TMemo &m) {
        QTextCursor c(const_cast<QTextDocument *>(&doc));
        c.setPosition(m.Start);
        c.setPosition(m.End, QTextCursor::KeepAnchor);
        return c.selectedText().replace(QChar::ParagraphSeparator, '\n');
    };
    const QString anchored = textOf(ours, saved[0]);

    const TImportedDocument docx = ReadImportedDocument(dir + "velmora-libreoffice.docx");
    ASSERT_EQ(docx.comments.size(), 1);
    EXPECT_EQ(docx.comments[0].text, saved[0].Text);
    EXPECT_EQ(QString(docx.text.mid(docx.comments[0].start, docx.comments[0].length)).replace("\r\n", "\n"), anchored);

    QTextDocument back;
    ReadRtf(ReadBytes(dir + "velmora-libreoffice-back.rtf"), back);
    const QList<TMemo> again = AllMemos(back);
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].Text, saved[0].Text);
    EXPECT_EQ(textOf(back, again[0]), anchored);
}

// A word processor's comments: on their stretch; on a point, or on line breaks
// alone, on the character before, else the one after; with no text to hold them,
// or no place at all, in the document memo, never dropped.
TEST(Memos, EveryCommentOfAWordProcessorIsKept)
{
    struct Case {
        const char *name;
        qsizetype start, length;
        std::string memo;         // "text it is on=memo"; empty when it joined the document memo
    };
    const QString text = "ab\r\n\r\ncd"; // an empty line between "ab" and "cd"
    const QList<Case> cases = {
        {"a stretch", 0, 2, "ab=c"},
        {"a point in a line", 1, 0, "a=c"},
        {"a point at a line's end", 2, 0, "b=c"},
        {"a point at the start", 0, 0, "a=c"},
        {"a point at a line's start", 6, 0, "c=c"},
        {"an empty stretch", 7, 0, "c=c"},
        {"a stretch over line breaks alone", 2, 4, "b=c"},
        {"a point on an empty line", 4, 0, ""},
        {"no place in the text", -1, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRichEdit edit;
        edit.SetText(text);
        TImportedComment comment;
        comment.text = "c";
        comment.author = "Mei";
        comment.start = c.start;
        comment.length = c.length;
        const int joined = PutComments(edit, {comment});
        EXPECT_EQ(joined, c.memo.empty() ? 1 : 0);
        EXPECT_EQ(Described(*edit.document()), c.memo.empty() ? Strings{} : Strings{c.memo});
        EXPECT_EQ(DocumentMemo(*edit.document()), c.memo.empty() ? "c" : "");
        if (!c.memo.empty()) {
            ASSERT_EQ(AllMemos(edit).size(), 1);
            EXPECT_EQ(AllMemos(edit)[0].Memo.Author, "Mei");
        }
    }
    // Several in the document memo, after what it held, each on its own line.
    TRichEdit edit;
    PutDocumentMemo(*edit.document(), "about it");
    TImportedComment one, two;
    one.text = "one";
    one.start = -1;
    two.text = "two\r\nparagraphs";
    EXPECT_EQ(PutComments(edit, {one, two}), 2);
    EXPECT_EQ(DocumentMemo(*edit.document()), "about it\r\none\r\ntwo\r\nparagraphs");
}
