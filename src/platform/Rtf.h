#pragma once
// Rich text files. The writer keeps the text and each character's font name, size,
// colour and styles; the reader takes the RTF that common word processors write.
#include <QByteArray>

class QTextDocument;

// True when bytes start like an RTF file ("{\rtf", leading blanks allowed).
bool LooksLikeRtf(const QByteArray &bytes);
// The whole document as ASCII-only RTF: a \par between paragraphs (none after
// the last), non-ASCII as \uN, a font and a colour table for the formats used.
QByteArray WriteRtf(const QTextDocument &doc);
// Replaces the document's content with the RTF in bytes. Never throws on damaged
// input: it reads what it can. Bytes that are not RTF are taken as 8-bit text
// in the code page.
void ReadRtf(const QByteArray &bytes, QTextDocument &doc);
