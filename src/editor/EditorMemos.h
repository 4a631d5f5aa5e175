#pragma once
// Memos in the editor's CR LF indexes (start and length as selections have them).
#include <QList>
#include <QString>

#include <functional>
#include <vector>

#include "platform/Memos.h"

class TRichEdit;
struct TImportedComment;

int AddMemo(TRichEdit &editor, int start, int length, const QString &text, const QString &author = QString());
QList<TMemoPlace> AllMemos(const TRichEdit &editor);
QList<TMemoPlace> MemosAt(const TRichEdit &editor, int index);
// The memos touching [start, start + length), or with length 0 those on the
// character at start: what "Memo…" offers to edit.
QList<TMemoPlace> MemosOfRange(const TRichEdit &editor, int start, int length);
QList<TMemoPlace> MemosOfSelection(const TRichEdit &editor); // of the selection
// A word processor's comments as memos on the same text, in one edit block (for a
// document just read): one on a point, or on line breaks alone, goes on the
// character before it, else on the one after, as RTF's comments are read; one with
// no text to hold it (none next to it, or no place in the text at all) joins the
// document memo. Returns how many joined it.
int PutComments(TRichEdit &editor, const QList<TImportedComment> &comments);
// For a command that replaces the whole text (which takes every memo with the old
// text): puts the memos taken before back on the new text, each from
// newIndex(old start, false) to newIndex(old end, true), as part of the
// replacement's undo step. end tells which side of text inserted at that index
// is meant: an end stays before it (before an end tag put after the segment), a
// start goes after it (after the begin tag).
void PutMemosBack(TRichEdit &editor, const QList<TMemoPlace> &before,
                  const std::function<int(int index, bool end)> &newIndex);

// The editor's memos through a rewrite of its whole text that only puts text
// around theirs (Auto Code): only their first and last characters are followed.
class TMemosThroughRewrite {
public:
    explicit TMemosThroughRewrite(const TRichEdit &editor);
    // The CR LF indexes the rewrite moves to where their characters went, sorted;
    // nullptr when there are no memos.
    std::vector<int> *Moved() { return memos.isEmpty() ? nullptr : &moved; }
    // Puts the memos back on their characters, in the rewrite's undo step.
    void PutBack(TRichEdit &editor) const;

private:
    QList<TMemoPlace> memos;
    std::vector<int> ends, moved;
};
