/*
 * Translates between CR LF indexes, where a paragraph break counts two, and document positions,
 * where it counts one, so that memos can be read, added and restored by the indexes selections
 * use. A lookup turns its index into a position, asks the document, and turns the memos found back
 * into indexes. Around a rewrite of the whole text, TMemosThroughRewrite must be built while the
 * old text still stands; PutBack then runs on the new text and goes through PutMemosBack.
 */
#include "editor/EditorMemos.h"

#include <QTextCursor>

#include <algorithm>
#include <QTextDocument>

#include "editor/RichEdit.h"
#include "formats/ImportedDocument.h"

namespace {

TMemoPlace placeOf(const TRichEdit &editor, const TMemo &m)
{
    // The length is a difference of indexes, so a paragraph break inside the memo adds two to it.
    const int index = editor.Index(m.Start);
    return {m, index, editor.Index(m.End) - index};
}

QList<TMemoPlace> placesOf(const TRichEdit &editor, const QList<TMemo> &memos)
{
    QList<TMemoPlace> places;
    places.reserve(memos.size());
    for (const TMemo &m : memos)
        places.append(placeOf(editor, m));
    return places;
}

} // namespace

void PutMemosBack(TRichEdit &editor, const QList<TMemoPlace> &before,
                  const std::function<int(int index, bool end)> &newIndex)
{
    if (before.isEmpty())
        return;
    QTextDocument &doc = *editor.document();
    QTextCursor c(&doc);
    if (doc.isUndoAvailable())
        c.joinPreviousEditBlock();
    else
        c.beginEditBlock();
    for (const TMemoPlace &p : before) {
        const int from = editor.DocPos(newIndex(p.Index, false)),
                  to = editor.DocPos(newIndex(p.Index + p.Length, true));
        // A memo whose new range came out empty is not put back.
        if (from < to)
            PutMemo(c, from, to, p.Memo.Text, p.Memo.Author, p.Memo.Id);
    }
    c.endEditBlock();
}

int AddMemo(TRichEdit &editor, int start, int length, const QString &text, const QString &author)
{
    return AddMemo(*editor.document(), editor.DocPos(start), editor.DocPos(start + length), text, author);
}

QList<TMemoPlace> AllMemos(const TRichEdit &editor) { return placesOf(editor, AllMemos(*editor.document())); }

QList<TMemoPlace> MemosAt(const TRichEdit &editor, int index)
{
    return placesOf(editor, MemosAt(*editor.document(), editor.DocPos(index)));
}

QList<TMemoPlace> MemosOfRange(const TRichEdit &editor, int start, int length)
{
    if (length <= 0)
        return MemosAt(editor, start);
    const int from = editor.DocPos(start);
    return placesOf(editor, MemosIn(*editor.document(), from, editor.DocPos(start + length)));
}

QList<TMemoPlace> MemosOfSelection(const TRichEdit &editor)
{
    return MemosOfRange(editor, editor.SelStart(), editor.SelLength());
}

int PutComments(TRichEdit &editor, const QList<TImportedComment> &comments)
{
    if (comments.isEmpty())
        return 0;
    QTextDocument &doc = *editor.document();
    const int last = doc.characterCount() - 1;
    auto isText = [&](int pos) { return pos >= 0 && pos < last && doc.characterAt(pos) != QChar::ParagraphSeparator; };
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    int id = FreshMemoId(doc), joined = 0;
    // Starting from the memo already there keeps it ahead of the comments that join it.
    QString unplaced = DocumentMemo(doc);
    for (const TImportedComment &c : comments) {
        int from = -1, to = -1;
        if (c.start >= 0) {
            from = editor.DocPos(int(c.start));
            to = editor.DocPos(int(c.start + c.length));
            // A point at position 5 becomes 4 to 5 when a text character stands at 4, else 5 to 6.
            if (!HoldsText(doc, from, to)) {
                from = isText(from - 1) ? from - 1 : from;
                to = from + 1;
            }
        }
        if (from >= 0 && PutMemo(cursor, from, to, c.text, c.author, id)) {
            ++id;
            continue;
        }
        ++joined;
        unplaced += (unplaced.isEmpty() ? QString() : QStringLiteral("\r\n")) + c.text;
    }
    if (joined > 0)
        PutDocumentMemo(doc, unplaced);
    cursor.endEditBlock();
    return joined;
}

TMemosThroughRewrite::TMemosThroughRewrite(const TRichEdit &editor) : memos(AllMemos(editor))
{
    for (const TMemoPlace &m : memos) {
        ends.push_back(m.Index);
        // The last character is followed, not the index after it, which may belong to text put
        // behind the memo. A memo at 10 of length 5 records 10 and 14; three characters put before
        // it make these 13 and 17, and PutBack restores 13 to 18.
        if (m.Index + m.Length > 0)
            ends.push_back(m.Index + m.Length - 1);
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    moved = ends;
}

void TMemosThroughRewrite::PutBack(TRichEdit &editor) const
{
    if (memos.isEmpty())
        return;
    // Slots of ends and moved correspond, and every index asked for here was recorded by the
    // constructor, so the search finds it exactly.
    const auto to = [&](int index) { return moved[size_t(std::lower_bound(ends.begin(), ends.end(), index) - ends.begin())]; };
    PutMemosBack(editor, memos, [&](int index, bool end) {
        if (end)
            return index > 0 ? to(index - 1) + 1 : 0;
        return to(index);
    });
}
