#pragma once
// Memos: notes on ranges of the document and one on the document as a whole.
//
// A memo lives in the document itself: its characters carry a character-format
// property of their own (one property key per memo, its value the memo's text and
// author). So a memo travels with its text through every insertion and deletion,
// keeps to its text when tags are put around it, goes away with its text and comes
// back with it on undo, and every change of a memo is an ordinary undo step of the
// document. Clearing or reloading the document takes its memos with it. The
// document memo is a property of the document's root frame, which undo covers too.
//
// Positions here are the document's own (QTextDocument positions); the editor's
// EditorMemos.h gives the same in its CR LF indexes.
#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QTextBlock;
class QTextCursor;
class QTextDocument;
class QTextFormat;

struct TMemo {
    int Id = 0;
    QString Text;
    QString Author; // empty when not known
    int Start = 0;  // its first character
    int End = 0;    // just after its last character
    bool operator==(const TMemo &) const = default;
};

// What a character format says of memos: each memo's id, text and author (no range).
QList<TMemo> MemosOfFormat(const QTextFormat &format);
// format without any memo: for text that must not join the memo it is inserted
// next to (the end tag put after a segment that carries one).
QTextCharFormat WithoutMemos(QTextCharFormat format);

// The format for text inserted at position (tags put around a segment): that of
// the character before it, with only the memos the character after it carries too,
// so that a tag joins a memo only when it lands inside it, never at its edge.
QTextCharFormat FormatForInsertAt(const QTextDocument &doc, int position);
// What coding a segment does to the text: its tags put at both ends of [from, to)
// (document positions), each in the format for text inserted there; one edit.
void InsertTagsAround(QTextDocument &doc, int from, int to, const QString &begin, const QString &end);

// True when [from, to) holds a character other than a paragraph break. A memo is
// on text: one on line breaks alone would show nowhere, and no file would keep it.
bool HoldsText(const QTextDocument &doc, int from, int to);
// A memo on [from, to), one undo step; its id, or 0 when the range holds no text.
int AddMemo(QTextDocument &doc, int from, int to, const QString &text, const QString &author = QString());
// New text of memo id, one undo step; false when no character carries it.
bool EditMemo(QTextDocument &doc, int id, const QString &text);
// Takes memo id off its characters, one undo step; false when no character carries it.
bool DeleteMemo(QTextDocument &doc, int id);
// Every memo with its range, ordered by start (then id). A memo whose characters
// lie apart (a copy pasted elsewhere) has the range from its first to its last.
QList<TMemo> AllMemos(const QTextDocument &doc);
// Gathers memos with their ranges from the document's pieces, fed in order: how
// AllMemos works, and how a writer working from a snapshot of the document's runs
// (on another thread) gets them without a walk through the document itself.
class TMemoCollector {
public:
    // A run of text at position in a format that carries memos (MemosOfFormat).
    void Piece(int position, int length, const QList<TMemo> &memosOfFormat);
    // Ordered by start (then id).
    QList<TMemo> Take();

private:
    std::map<int, TMemo> byId;
};

// The memos on the character at position, ordered by start, each with the run of
// text around position that carries it (its whole range, unless a copy of it was
// pasted elsewhere). Quick: it looks at that run only.
QList<TMemo> MemosAt(const QTextDocument &doc, int position);
QList<TMemo> MemosIn(const QTextDocument &doc, int from, int to); // touching [from, to)

// The stretches of block's text that carry any memo, as [from, to) offsets into
// the block, in order, neighbours joined: read from the block's own fragments,
// so that a paragraph's memos are known as it is laid out, without a walk
// through the document.
std::vector<std::pair<int, int>> MemoStretches(const QTextBlock &block);

// True when the document has a memo on any text or a document memo (a plain-text
// save would lose them).
bool HasMemos(const QTextDocument &doc);

// The document memo; setting it (empty removes it) is one undo step.
QString DocumentMemo(const QTextDocument &doc);
void SetDocumentMemo(QTextDocument &doc, const QString &text);

// For readers filling a document inside their own edit block: puts the memo on
// [from, to) of the cursor's document under id (0: a fresh one), which it returns
// (0 for a range without text). Many memos in a row take FreshMemoId once and count on
// from there, instead of a fresh id each (which looks through every format).
int PutMemo(QTextCursor &cursor, int from, int to, const QString &text, const QString &author = QString(),
            int id = 0);
// An id no character of the document and no step of its undo history uses.
int FreshMemoId(const QTextDocument &doc);
// The document memo, set without an undo step of its own.
void PutDocumentMemo(QTextDocument &doc, const QString &text);

// A memo in the editor's CR LF indexes (start and length as selections have them).
struct TMemoPlace {
    TMemo Memo;   // Start and End as document positions
    int Index;    // CR LF index of its first character
    int Length;   // in CR LF characters
};
