#pragma once
// How the editor shows memos: a quiet mark under text that carries one (laid over
// each paragraph as it is laid out, so it is never saved and never touches the
// document's formats), and the memo as the text's tool tip.
#include <QGuiApplication>
#include <QPalette>
#include <QString>
#include <QTextCharFormat>

class TRichEdit;

// A dotted grey underline, for TRichEdit::SetMemoMark: grey that reads at 3:1 on
// the view's base colour (a dark palette gets a lighter one).
QTextCharFormat MemoMark(const QColor &base = QGuiApplication::palette().color(QPalette::Base));
// The tool tip for the memos on the character at CR LF index: each memo's text
// (and author) as plain text, long lines wrapped; empty when there is none.
QString MemoToolTip(const TRichEdit &editor, int index);
