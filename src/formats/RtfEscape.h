#pragma once
// Text as ASCII-only RTF, one set of rules for every writer of it: \, { and }
// escaped, printable ASCII as it is, the rest as \uN? (N signed 16-bit; the file
// must say \uc1).
#include <QByteArray>
#include <QStringView>

enum class TRtfText {
    Body,     // a paragraph's text: tabs as \tab, line separators as \line
    FontName, // a font table entry: ; as \'3b
    Memo,     // a memo: tabs as \tab, CR LF as \par, a lone LF as \line, a lone CR as \u13?
};
void AppendRtfEscaped(QByteArray &out, QStringView text, TRtfText kind);
// The most bytes a character becomes: \u-32768?
constexpr qsizetype RtfLongestEscape = 9;
