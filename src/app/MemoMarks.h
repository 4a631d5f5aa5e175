#pragma once
// How the editor shows memos: a quiet mark under text that carries one (laid over
// each paragraph as it is laid out, so it is never saved and never touches the
// document's formats), and the memo as the text's tool tip.
#include <QString>
#include <QTextCharFormat>

class TRichEdit;

// A dotted grey underline, for TRichEdit::SetMemoMark.
QTextCharFormat MemoMark();
// The tool tip for the memos on the character at CR LF index: each memo's text
// (and author) as plain text, long lines wrapped; empty when there is none.
QString MemoToolTip(const TRichEdit &editor, int index);
