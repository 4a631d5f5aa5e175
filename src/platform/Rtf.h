#pragma once
// Rich text files. The writer keeps the text and each character's font name, size,
// colour and styles; the reader takes the RTF that common word processors write.
#include <QByteArray>
#include <QRgb>
#include <QString>

#include <vector>

class QTextDocument;

// True when bytes start like an RTF file ("{\rtf", leading blanks allowed).
bool LooksLikeRtf(const QByteArray &bytes);
// The whole document as ASCII-only RTF: a \par between paragraphs (none after
// the last), non-ASCII as \uN, a font and a colour table for the formats used.
QByteArray WriteRtf(const QTextDocument &doc);

// What the writer needs of a document, as plain values: taken where the document
// lives (cheaply: a copy of the text and one entry per format run), written out on
// any thread, with the same bytes as WriteRtf of the document.
struct TRtfSnapshot {
    struct Format {
        QString family;
        int halfPoints = 0; // 0: no size
        bool hasColor = false;
        QRgb rgb = 0;
        bool bold = false, italic = false, underline = false, strike = false;
    };
    struct Run {
        int position; // in text
        int length;
        int format; // index into formats; -1 where a paragraph starts
    };
    QString text; // the document's raw text
    std::vector<Run> runs;
    std::vector<Format> formats; // by the document's format index
};
TRtfSnapshot TakeRtfSnapshot(const QTextDocument &doc);
QByteArray WriteRtf(const TRtfSnapshot &snapshot);
// Replaces the document's content with the RTF in bytes. Never throws on damaged
// input: it reads what it can. Bytes that are not RTF are taken as 8-bit text
// in the code page.
void ReadRtf(const QByteArray &bytes, QTextDocument &doc);
