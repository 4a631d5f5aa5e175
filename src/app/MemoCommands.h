#pragma once
// The memo commands: a memo on a piece of text, the document memo, and the Memos
// report. The window gives each the editor's range; the memo dialog can be
// replaced (tests answer from a script).
#include <QString>
#include <functional>

#include "app/MemoDialog.h"

class QWidget;
class TCommandHost;

using TMemoAsk = std::function<TMemoAnswer(QWidget *owner, const QString &anchor, const QString &text, bool existing)>;

// "Memo…" on [start, start + length) in CR LF indexes: the selection, or with
// nothing selected the coded segment at the caret (or just the caret). Edits the
// memo there (the shortest one on the range's first character, else the first one
// touching the range) or adds one on a range that is not empty. A change is one
// undo step and marks the document unsaved. False when there was nothing to put a
// memo on (then the user is told "Select the text for the memo first.").
bool MemoCommand(TCommandHost &host, int start, int length, const TMemoAsk &ask = AskMemo);
// "Document Memo…".
void DocumentMemoCommand(TCommandHost &host, const TMemoAsk &ask = AskMemo);
// Before Save writes type (1 RTF, 2 or 3 text): true when it may go on: RTF, a
// document without memos, or Yes to "The document's memos cannot be kept in a
// text file. Save it as text anyway?" (No by default).
bool ConfirmTextSave(TCommandHost &host, int type);
// "Memos": memos.htm (opened as every report is) and memos.csv, in the folder of
// result.htm. "The document has no memos." when there are none.
void MemosReportCommand(TCommandHost &host);
