#pragma once
// Transcripts that arrive from word processors (.docx, .odt) or as PDF, read into the
// text a researcher sees: one line per paragraph, every line followed by CR LF, as the
// editor reports a plain-text document. Comments are kept aside with the stretch of
// that text they belong to.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <climits>
#include <memory>

#include "platform/Progress.h"

class QXmlStreamReader;
class TZipReader;

struct TImportedComment {
    QString text;    // paragraphs joined by CR LF
    QString author;
    QDateTime date;  // invalid when the file gives none
    qsizetype start = 0;  // the commented stretch, in the document's text (CR LF counted); -1: nowhere
    qsizetype length = 0;
};

struct TImportedDocument {
    QString text;
    QList<TImportedComment> comments; // ordered by start
};

// A path whose format has a reader of its own (DocumentFormats: .docx, .odt, .pdf).
bool IsImportedDocumentPath(const QString &path);
// Reads the whole file first (at most 512 MB); throws EFileError naming the path and
// the reason (not a zip, damaged, protected by a password, no text layer, ...).
TImportedDocument ReadImportedDocument(const QString &path);
// The same from bytes already read; path names the file and its extension the format.
// progress hears how far a PDF has come, page by page; what it throws ends the read.
TImportedDocument ImportedDocument(const QByteArray &bytes, const QString &path, const TProgress &progress = {});

// ---- For the format readers (Docx.cpp, Odt.cpp, Pdf.cpp) ----

// A list label's number: formats "decimal", "decimalZero", "lowerLetter",
// "upperLetter", "lowerRoman", "upperRoman", "chineseCounting"; others count in decimal.
QString FormatListNumber(int n, QStringView format);

// An attribute's whole number, or fallback.
int AttrNumber(QStringView v, int fallback);

// The zip package of a .docx or .odt, checked before anything is inflated: not a
// zip, an encrypted (password) package, entries that would inflate beyond reason.
class TPackage {
public:
    TPackage(const QByteArray &bytes, const QString &fileName, const QString &kind);
    ~TPackage();
    bool Contains(const QString &name) const;
    // The entry's bytes; throws naming the file when it is missing.
    QByteArray Read(const QString &name) const;
    const QString &FileName() const { return fileName; }
    const QString &Kind() const { return kind; }

private:
    QString fileName, kind;
    std::unique_ptr<TZipReader> zip;
};

// Pulls a part's XML token by token; refuses a DOCTYPE and entity references, and
// turns malformed XML into EFileError naming the file and the part.
class TXmlPart {
public:
    TXmlPart(const QByteArray &bytes, const QString &fileName, const QString &part);
    ~TXmlPart();
    QXmlStreamReader &Reader() { return *reader; }
    // Moves to the next child element of the current one: true at its start, false
    // at the current element's end. Text between elements is skipped.
    bool NextChild();
    // The next token inside the current element: 1 start element, 2 text (in Text()),
    // 0 the current element's end.
    int NextContent();
    QStringView Text() const;
    QStringView Name() const;
    QStringView Namespace() const;
    // The value of the attribute of that local name, any namespace.
    QStringView Attr(QStringView localName) const;
    void Skip();
    // All text inside the current element.
    QString ElementText();
    [[noreturn]] void Fail(const QString &reason) const;

private:
    bool read(); // next token, checked
    void walk(QString *text); // to the current element's end, gathering its text
    std::unique_ptr<QXmlStreamReader> reader; // freed also when the constructor throws
    QString fileName, part;
    int depth = 0;
};

// Builds the text: paragraphs become lines; table rows one line with the cells
// separated by tabs; line breaks a space; notes marked "[n]" and gathered at the end;
// text boxes as lines after the paragraph that holds them; hidden stretches dropped.
// A list counter one on; it stays at the largest number a file's start value reaches.
inline int NextCount(int n) { return n < INT_MAX ? n + 1 : n; }

class TTextBuilder {
public:
    TTextBuilder();
    void BeginParagraph();
    // joinNext: the paragraph mark is deleted or hidden, so the next paragraph goes on
    // this line.
    void EndParagraph(bool joinNext = false);
    // The list label of the paragraph just begun (followed by a space before its text).
    void SetLabel(const QString &label);
    void Text(QStringView text);
    void Char(QChar c) { Text(QStringView(&c, 1)); }
    void Tab();
    void LineBreak();
    void BeginTable();
    void EndTable();
    void BeginRow();
    void EndRow();
    void BeginCell();
    void EndCell();
    void BeginTextBox();
    void EndTextBox();
    // Hidden or deleted content: everything between is dropped.
    void Hide() { ++hidden; }
    void Unhide() { --hidden; }
    bool Hidden() const { return hidden > 0; }
    // Puts "[n]" here and returns n; 0 when hidden.
    int NoteMark();
    // A note's or a comment's own text, built apart from the document.
    void BeginApart(bool oneLine);
    // Ends it; the note's text goes at the end of the document as "[n] text".
    void EndNote(int n);
    QString EndApartText();
    // Where a comment's stretch starts or ends; a point marks both when no range is given.
    void CommentStart(const QString &key);
    void CommentEnd(const QString &key);
    void CommentPoint(const QString &key);
    void AddComment(const QString &key, const QString &text, const QString &author, const QString &date);
    qsizetype Position() const;
    QString TextSince(qsizetype pos) const { return flows.last().piece.text.mid(pos); }
    // Writes the finished lines since pos times more (repeated table rows).
    void Repeat(qsizetype pos, int times);
    TImportedDocument Finish();

private:
    struct Anchor {
        QString key;
        int kind; // 0 start, 1 end, 2 point
        qsizetype pos;
    };
    struct Piece {
        QString text;
        QList<Anchor> anchors;
    };
    struct Flow {
        Piece piece;
        bool oneLine = false;
        bool lineOpen = false;
        bool pendingSpace = false;
        bool glue = false;
        bool groupPending = false;
        qsizetype groupStart = 0;
        qsizetype segStart = 0; // where the current line or cell began
        QList<int> cells;       // cells so far in each open row
        int tables = 0;
        QList<Piece> deferred;
    };
    Flow &flow() { return flows.last(); }
    bool inline_() { return flow().oneLine || flow().tables > 0; }
    void openLine();
    void closeLine();
    void append(QStringView s);
    void checkSize(qsizetype more) const;
    void anchor(const QString &key, int kind);
    static void appendPiece(Piece &to, const Piece &from);
    Piece endApart();

    QList<Flow> flows;
    QList<Piece> notes; // index n-1
    struct Comment {
        QString key, text, author, date;
    };
    QList<Comment> comments;
    int hidden = 0;
};
