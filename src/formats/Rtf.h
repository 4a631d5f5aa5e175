#pragma once
// Rich text files. The writer keeps the text and each character's font name, size,
// colour and styles; the reader takes the RTF that common word processors write.
#include <climits>
#include <QByteArray>
#include <QRgb>
#include <QString>

#include <memory>
#include <vector>

#include "platform/Memos.h"
#include "platform/Progress.h"

class QIODevice;
class QTextDocument;
class TColorOverlay;
class TColorSource;

// True when bytes start like an RTF file ("{\rtf", leading blanks allowed).
bool LooksLikeRtf(const QByteArray &bytes);
// The whole document as ASCII-only RTF: a \par between paragraphs (none after
// the last), non-ASCII as \uN, a font and a colour table for the formats used.
// coloring: the colouring shown over the document, written as its formats.
QByteArray WriteRtf(const QTextDocument &doc, const TColorOverlay *coloring = nullptr);
// The same bytes, written to out a megabyte at a time; false when a write fell
// short (nothing more is written then).
bool WriteRtf(const QTextDocument &doc, QIODevice &out, const TColorOverlay *coloring, const TProgress &progress = {});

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
        QList<TMemo> memos; // the memos its characters carry
    };
    struct Run {
        int position; // in text
        int length;
        int format;             // index into formats
        bool paragraph = false; // a paragraph starts here; format: its own
    };
    QString text; // the document's raw text
    std::vector<Run> runs;
    // A run's format from colouredFrom on is shifted by colouredShift: moved down
    // by the writer, on its thread, not by the window when the snapshot is taken.
    int coloredFrom = INT_MAX;
    int coloredShift = 0;
    int FormatOf(const Run &r) const { return r.format >= coloredFrom ? r.format + coloredShift : r.format; }
    std::vector<Format> formats; // by the document's format index
    QString documentMemo;
};

// Takes a snapshot paragraph by paragraph, so that a long document can be taken in
// short slices between which the document may change.
class TRtfSnapshotBuilder {
public:
    explicit TRtfSnapshotBuilder(const QTextDocument &doc, const TColorOverlay *coloring = nullptr);
    // Takes paragraphs for about budgetMs (negative: no limit); true once the whole
    // document is in.
    bool Step(double budgetMs = -1);
    // The document changed from position on (QTextDocument::contentsChange, which
    // a document announces once it has a layout): what was taken from that
    // paragraph on is taken again.
    void ChangedFrom(int position);
    // The finished snapshot (after Step returned true).
    TRtfSnapshot Take();

private:
    const QTextDocument &doc;
    const TColorOverlay *coloring;
    TRtfSnapshot s;
    int next = 0;         // position of the next paragraph to take
    int changedFrom = -1; // the earliest change not yet looked at
    bool done = false;
    struct Colored; // formats of the colouring laid over the document's
    std::shared_ptr<Colored> colored;
};
QByteArray WriteRtf(const TRtfSnapshot &snapshot);
bool WriteRtf(const TRtfSnapshot &snapshot, QIODevice &out);
// Replaces the document's content with the RTF in bytes. Never throws on damaged
// input: it reads what it can. Bytes that are not RTF are taken as 8-bit text
// in the code page. Every line break becomes a paragraph break: the document holds
// no line separators. progress hears how many of the bytes have been read, ending
// with all of them. With coloring, the document's text is coloured with it and,
// where it shows exactly the file's colours and mark sizes, those are left to it:
// true then, coloring holds the colouring of the text read and coloredText, when
// given, that text (CR LF line breaks).
bool ReadRtf(const QByteArray &bytes, QTextDocument &doc, const TProgress &progress = {},
             TColorSource *coloring = nullptr, QString *coloredText = nullptr);
