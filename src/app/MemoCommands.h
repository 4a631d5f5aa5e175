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
// "Memos": memos.htm (opened as every report is) and memos.csv, in the folder of
// result.htm. "The document has no memos." when there are none.
void MemosReportCommand(TCommandHost &host);
