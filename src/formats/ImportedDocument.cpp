/*
 * Turns the bytes of a word-processor or PDF document into lines of text ending in CR LF, with
 * comments tied to stretches of that text. The entry functions choose a format's reader by path
 * and give an over-long text an error that names the file. A reader can take entries from a
 * TPackage, pull their XML through a TXmlPart and feed a TTextBuilder, whose Finish makes the
 * result. The builder keeps a stack of flows, the main text at the bottom and text boxes, notes or
 * comment texts above it, so Begin and End calls must pair up in order. A space between joined
 * pieces is held back until more text comes.
 */
#include "formats/ImportedDocument.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>

#include "formats/Docx.h"
#include "platform/Errors.h"
#include "formats/DocumentFormats.h"
#include "formats/Odt.h"
#include "formats/Pdf.h"
#include "formats/TextFile.h"
#include "formats/Zip.h"

namespace {

// Compared with a plain greater-than, so a file of exactly this size still opens. The message in
// tooLarge writes its 512 MB out and must change with it.
constexpr qint64 FileLimit = 512ll * 1024 * 1024;

} // namespace

bool IsImportedDocumentPath(const QString &path)
{
    // A known format without a Read function gives false, the same test ImportedDocument makes
    // before it calls one.
    const TDocumentFormat *format = DocumentFormatOf(path);
    return format && format->Read;
}

namespace {

// What a document's text may come to: the most a document read from a file holds.
// A few bytes of XML can ask for far more (repeated rows, runs of spaces, long labels).
constexpr qsizetype MaxTextChars = 256 * 1024 * 1024;

// The text would pass MaxTextChars; the reader names the file.
struct ETextTooLong {};

// A few bytes that ask for more text than any document holds.
QString expandsTooFar(const QString &path)
{
    return QStringLiteral("\"%1\" is not read: its text would come to more than %2 million characters "
                          "(repeated rows or runs of spaces beyond reason)")
        .arg(path)
        .arg(MaxTextChars / (1024 * 1024));
}

QString tooLarge(const QString &path)
{
    return QStringLiteral("\"%1\" is too large to open: documents of up to 512 MB can be read").arg(path);
}

} // namespace

TImportedDocument ImportedDocument(const QByteArray &bytes, const QString &path, const TProgress &progress)
{
    // ETextTooLong is thrown deep in a TTextBuilder that knows no path, and its type is private to
    // this file. Only a Read called from here gets it turned into an EFileError; other exceptions
    // pass through as they are.
    try {
        if (const TDocumentFormat *format = DocumentFormatOf(path); format && format->Read)
            return format->Read(bytes, path, progress);
    } catch (const ETextTooLong &) {
        throw EFileError(expandsTooFar(path));
    }
    throw EFileError(QStringLiteral("\"%1\" is not a .docx, .odt or .pdf document").arg(path));
}

TImportedDocument ReadImportedDocument(const QString &path)
{
    // The size is checked before the read, so a huge file is refused without being loaded. A
    // missing file passes this test and is left to ReadWholeFile.
    const QFileInfo info(path);
    if (info.exists() && info.size() > FileLimit)
        throw EFileError(tooLarge(path));
    return ImportedDocument(ReadWholeFile(path), path);
}

QString FormatListNumber(int n, QStringView format)
{
    if (format == u"decimalZero")
        return n < 10 && n >= 0 ? QStringLiteral("0%1").arg(n) : QString::number(n);
    // Past thirty turns of the alphabet (a file's start value can be anything) the
    // label is the number.
    if ((format == u"lowerLetter" || format == u"upperLetter") && n > 0 && n <= 26 * 30) {
        // a ... z, aa ... zz, aaa ...: the letter repeated, as word processors count.
        const QChar letter = QChar(char16_t((format == u"lowerLetter" ? u'a' : u'A') + (n - 1) % 26));
        // For 28 the letter is (28 - 1) % 26 = 1, b, and the count 27 / 26 + 1 = 2, giving bb. The
        // last one, 780, is z thirty times.
        return QString((n - 1) / 26 + 1, letter);
    }
    if ((format == u"lowerRoman" || format == u"upperRoman") && n > 0 && n < 4000) {
        // Largest value first, with the subtractive pairs as entries of their own, so taking the
        // biggest that fits is enough: 1994 gives m, cm, xc, iv. From 4000 on, and for zero or
        // less, the number stays decimal.
        static const struct {
            int v;
            const char *s;
        } table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                     {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
        QString out;
        for (const auto &t : table)
            for (; n >= t.v; n -= t.v)
                out += QLatin1String(t.s);
        return format == u"upperRoman" ? out.toUpper() : out;
    }
    if (format == u"chineseCounting" && n > 0 && n < 100) {
        const QString digits = QStringLiteral("〇一二三四五六七八九");
        if (n < 10)
            return digits.mid(n, 1);
        // The tens digit is written only from 20 on and the units digit only when it is not zero:
        // 10 is 十, 15 is 十五, 20 is 二十, 42 is 四十二.
        return (n >= 20 ? digits.mid(n / 10, 1) : QString()) + QStringLiteral("十") +
               (n % 10 ? digits.mid(n % 10, 1) : QString());
    }
    return QString::number(n);
}

// ---- TPackage ----

TPackage::TPackage(const QByteArray &bytes, const QString &fileName, const QString &kind)
    : fileName(fileName), kind(kind)
{
    // Office keeps a password-protected document in a compound file, not a zip.
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        // The entry name as a compound file stores it, in UTF-16 with the low byte first. The
        // length is given because the zero bytes would end a plain C string at the first letter;
        // the 32nd byte is the literal's own terminator.
        if (bytes.contains(QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e", 32)))
            throw EFileError(QStringLiteral("\"%1\" is protected by a password: save it without one and open it again").arg(fileName));
        throw EFileError(QStringLiteral("\"%1\" is not %2: it is an older binary document; save it as %2").arg(fileName, kind));
    }
    if (!bytes.startsWith("PK\x03\x04"))
        throw EFileError(QStringLiteral("\"%1\" is not %2: it is not a zip archive").arg(fileName, kind));
    // The zip reader's budget bounds what inflating can give, declared sizes first:
    // one policy and one message for every archive the program reads.
    try {
        zip = std::make_unique<TZipReader>(bytes, fileName);
    } catch (const EZipRefused &) {
        // A refusal keeps its own message; only other file errors are reworded as damage. Read
        // does the same.
        throw;
    } catch (const EFileError &) {
        throw EFileError(QStringLiteral("\"%1\" is damaged: its zip archive cannot be read").arg(fileName));
    }
}

// Defined here, where TZipReader is a complete type: the header only declares it, and unique_ptr
// needs the whole type to delete it.
TPackage::~TPackage() = default;

bool TPackage::Contains(const QString &name) const { return zip->Contains(name); }

QByteArray TPackage::Read(const QString &name) const
{
    // Asked first so that a missing entry is reported as the wrong kind of document, not as a
    // damaged one.
    if (!zip->Contains(name))
        throw EFileError(QStringLiteral("\"%1\" is not %2: it holds no \"%3\"").arg(fileName, kind, name));
    // Only the entries read count: a large video beside the text does no harm.
    try {
        return zip->Read(name);
    } catch (const EZipRefused &) {
        throw;
    } catch (const EFileError &) {
        throw EFileError(QStringLiteral("\"%1\" is damaged: \"%2\" in its zip archive cannot be read").arg(fileName, name));
    }
}

// ---- TXmlPart ----

TXmlPart::TXmlPart(const QByteArray &bytes, const QString &fileName, const QString &part)
    : reader(new QXmlStreamReader(bytes)), fileName(fileName), part(part)
{
    // Entities are refused outright (see read), so nothing can expand or be fetched.
    reader->setNamespaceProcessing(true);
    // Stops on the root's start tag, which makes the root the current element: a reader's first
    // NextChild gives the root's first child.
    while (read()) {
        if (reader->isStartElement())
            return;
    }
    Fail(QStringLiteral("it holds no XML element"));
}

TXmlPart::~TXmlPart() = default;

void TXmlPart::Fail(const QString &reason) const
{
    throw EFileError(QStringLiteral("\"%1\" is damaged: \"%2\" %3").arg(fileName, part, reason));
}

// The one place that advances the reader, so the depth count and the refusals hold for every
// token. False means the document has ended; malformed XML throws. The cases that call Fail need
// no break because it never returns.
bool TXmlPart::read()
{
    // The readers descend by recursion; real documents nest a few dozen levels.
    constexpr int DepthLimit = 1000;
    switch (reader->readNext()) {
    case QXmlStreamReader::StartElement:
        if (++depth > DepthLimit)
            Fail(QStringLiteral("nests its elements too deeply"));
        return true;
    case QXmlStreamReader::EndElement:
        --depth;
        return true;
    case QXmlStreamReader::DTD:
        Fail(QStringLiteral("has a DOCTYPE, which documents never need; it is not read"));
    // Predefined entities such as &amp; arrive as ordinary characters; only a reference the parser
    // cannot resolve comes here.
    case QXmlStreamReader::EntityReference:
        Fail(QStringLiteral("refers to an entity (&%1;), which documents never need; it is not read")
                 .arg(reader->name().toString()));
    case QXmlStreamReader::Invalid:
        Fail(QStringLiteral("is not well-formed XML (line %1: %2)").arg(reader->lineNumber()).arg(reader->errorString()));
    case QXmlStreamReader::EndDocument:
        return false;
    default:
        return true;
    }
}

// A child must be consumed to its end tag, by Skip, ElementText or its own loop, before the next
// call. Otherwise the call goes into that child, and the child's end tag is taken for the parent's
// end.
bool TXmlPart::NextChild()
{
    while (read()) {
        if (reader->isStartElement())
            return true;
        if (reader->isEndElement())
            return false;
    }
    Fail(QStringLiteral("ends too early"));
}

// Needs each child element consumed before the next call, as NextChild does. Comments and
// processing instructions are passed over, so one run of text may come in several pieces.
int TXmlPart::NextContent()
{
    while (read()) {
        switch (reader->tokenType()) {
        case QXmlStreamReader::StartElement:
            return 1;
        case QXmlStreamReader::EndElement:
            return 0;
        case QXmlStreamReader::Characters:
            return 2;
        default:
            break;
        }
    }
    Fail(QStringLiteral("ends too early"));
}

// These views point into the reader's own storage: copy what must outlive the next token.
QStringView TXmlPart::Text() const { return reader->text(); }
QStringView TXmlPart::Name() const { return reader->name(); }
QStringView TXmlPart::Namespace() const { return reader->namespaceUri(); }

// The first match wins, so attributes that differ only in namespace are not told apart. A missing
// one gives a null view, which AttrNumber turns into its fallback.
QStringView TXmlPart::Attr(QStringView localName) const
{
    const QXmlStreamAttributes &attrs = reader->attributes();
    for (const QXmlStreamAttribute &a : attrs)
        if (a.name() == localName)
            return a.value();
    return {};
}

void TXmlPart::Skip() { walk(nullptr); }

QString TXmlPart::ElementText()
{
    QString out;
    walk(&out);
    return out;
}

// Starts at 1 for the element already entered and ends on its end tag, leaving the reader where
// NextChild expects it. Text of nested elements is gathered too; a null text only skips.
void TXmlPart::walk(QString *text)
{
    for (int depth = 1; depth > 0;) {
        if (!read())
            Fail(QStringLiteral("ends too early"));
        if (reader->isStartElement())
            ++depth;
        else if (reader->isEndElement())
            --depth;
        else if (text && reader->isCharacters())
            *text += reader->text();
    }
}

// The whole view must be a decimal number within int: 12pt, an empty value or an overflow gives
// the fallback.
int AttrNumber(QStringView v, int fallback)
{
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : fallback;
}

// ---- TTextBuilder ----

TTextBuilder::TTextBuilder() { flows.append(Flow()); }

// Counts in the current flow, so a position is good for Repeat or TextSince only while that same
// flow is on top.
qsizetype TTextBuilder::Position() const { return flows.last().piece.text.size(); }

void TTextBuilder::checkSize(qsizetype more) const
{
    // Written as a subtraction so that a huge request cannot overflow a sum. Only the current flow
    // is measured.
    if (more > MaxTextChars - flows.last().piece.text.size())
        throw ETextTooLong();
}

// Adds that many copies to the one already there, so a row wanted three times needs 2. Anchors are
// not copied: a comment stays with the first copy. An open line is left alone, since its text is
// not finished.
void TTextBuilder::Repeat(qsizetype pos, int times)
{
    Flow &f = flow();
    if (hidden || f.lineOpen || times <= 0)
        return;
    const QString again = f.piece.text.mid(pos);
    checkSize(again.size() * times);
    for (int i = 0; i < times; ++i)
        f.piece.text.append(again);
}

void TTextBuilder::openLine()
{
    Flow &f = flow();
    f.lineOpen = true;
    f.pendingSpace = false;
    f.segStart = f.piece.text.size();
}

void TTextBuilder::closeLine()
{
    Flow &f = flow();
    f.piece.text.append(QLatin1String("\r\n"));
    f.lineOpen = false;
    f.glue = false;
    // Text boxes met while the line was open follow it now, as lines of their own; inserted
    // earlier they would have split it.
    for (const Piece &p : std::as_const(f.deferred))
        appendPiece(f.piece, p);
    f.deferred.clear();
}

void TTextBuilder::appendPiece(Piece &to, const Piece &from)
{
    const qsizetype at = to.text.size();
    to.text.append(from.text);
    for (Anchor a : from.anchors) {
        // Anchor positions count from the start of their own piece, so they move by the length of
        // the text before it.
        a.pos += at;
        to.anchors.append(a);
    }
}

void TTextBuilder::BeginParagraph()
{
    if (hidden)
        return;
    Flow &f = flow();
    // The paragraph before lost its mark: this one goes on in the same line, with no space and no
    // new group, so a label still finds the group's start.
    if (f.glue) {
        f.glue = false;
        return;
    }
    if (!f.lineOpen)
        openLine();
    else
        f.pendingSpace = true;
    f.groupPending = true;
}

void TTextBuilder::EndParagraph(bool joinNext)
{
    if (hidden)
        return;
    Flow &f = flow();
    if (joinNext) {
        // Even an empty paragraph opens the line here, so that the next one has a line to join.
        if (!f.lineOpen)
            openLine();
        f.glue = true;
        return;
    }
    // Inside a table or a one-line flow the line stays open; EndRow or endApart closes it.
    if (!inline_() && f.lineOpen)
        closeLine();
}

void TTextBuilder::SetLabel(const QString &label)
{
    if (hidden || label.isEmpty())
        return;
    Flow &f = flow();
    // No text of this group is written yet, so the label simply goes first. Otherwise it is
    // inserted at groupStart and the anchors from there on move along with the text.
    if (f.groupPending || !f.lineOpen) {
        Text(label);
        f.pendingSpace = true;
    } else {
        // The paragraphs before on this line lost their marks; the label leads them.
        const QString add = label + QLatin1Char(' ');
        f.piece.text.insert(f.groupStart, add);
        for (Anchor &a : f.piece.anchors)
            if (a.pos >= f.groupStart)
                a.pos += add.size();
    }
}

void TTextBuilder::append(QStringView s)
{
    Flow &f = flow();
    if (!f.lineOpen)
        openLine();
    if (f.pendingSpace) {
        f.pendingSpace = false;
        const QString &t = f.piece.text;
        // The space is dropped at the start of a line or cell, and beside a space or tab already
        // there, so that gaps do not double.
        if (t.size() > f.segStart && t.back() != QLatin1Char(' ') && t.back() != QLatin1Char('\t') &&
            s.front() != QLatin1Char(' ')) {
            // A stretch that starts here starts with the text, after the space.
            const qsizetype at = t.size();
            f.piece.text.append(QLatin1Char(' '));
            // Anchors come in text order: only the last ones can sit here.
            for (qsizetype i = f.piece.anchors.size() - 1; i >= 0 && f.piece.anchors[i].pos == at; --i)
                if (f.piece.anchors[i].kind != 1)
                    ++f.piece.anchors[i].pos;
        }
    }
    if (f.groupPending) {
        f.groupPending = false;
        f.groupStart = f.piece.text.size();
    }
    checkSize(s.size());
    f.piece.text.append(s);
}

void TTextBuilder::Text(QStringView text)
{
    if (hidden || text.isEmpty())
        return;
    // Characters that would break the line or end the text in the editor are spaces.
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A zero character vanishes without a gap. The others only ask for a space, so CR LF
        // between a and b gives a single one: a b.
        if (c == 0 || c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029 || c == 0x0B || c == 0x0C) {
            if (i > from)
                append(text.mid(from, i - from));
            from = i + 1;
            if (c == 0)
                continue;
            LineBreak();
        }
    }
    if (from < text.size())
        append(text.mid(from));
}

void TTextBuilder::Tab()
{
    if (hidden)
        return;
    Flow &f = flow();
    // The tab itself separates, so a space still waiting is dropped.
    f.pendingSpace = false;
    append(u"\t");
}

void TTextBuilder::LineBreak()
{
    // A break before any text does nothing, and one at the end of a line leaves no trailing space,
    // because openLine clears the request.
    if (!hidden && flow().lineOpen)
        flow().pendingSpace = true;
}

void TTextBuilder::BeginTable()
{
    if (hidden)
        return;
    Flow &f = flow();
    if (!inline_() && f.lineOpen)
        closeLine();
    // BeginRow and BeginCell use the last counter added here, so Hide and Unhide must not change
    // the hidden state between a Begin and its End.
    ++f.tables;
    f.cells.append(0);
}

void TTextBuilder::EndTable()
{
    if (hidden)
        return;
    Flow &f = flow();
    --f.tables;
    f.cells.removeLast();
    if (f.tables > 0 || f.oneLine)
        f.pendingSpace = true;
}

void TTextBuilder::BeginRow()
{
    if (hidden)
        return;
    Flow &f = flow();
    f.cells.last() = 0;
    // Only rows of an outermost table become lines; those of a nested table, or of one in a
    // one-line flow, run on in the open line with spaces.
    if (f.tables == 1 && !f.oneLine) {
        if (f.lineOpen)
            closeLine();
        openLine();
    } else {
        f.pendingSpace = true;
    }
}

void TTextBuilder::EndRow()
{
    if (hidden)
        return;
    Flow &f = flow();
    if (f.tables == 1 && !f.oneLine && f.lineOpen)
        closeLine();
}

void TTextBuilder::BeginCell()
{
    if (hidden)
        return;
    Flow &f = flow();
    if (!f.lineOpen)
        openLine();
    f.glue = false;
    // The first cell gets no separator. The tab is written at once, even when the cell stays
    // empty, so that columns keep their places: a, nothing, b gives two tabs between a and b.
    // Moving segStart keeps a waiting space from starting the new cell.
    if (f.cells.last()++ > 0) {
        if (f.tables == 1 && !f.oneLine) {
            f.piece.text.append(QLatin1Char('\t'));
            f.pendingSpace = false;
            f.segStart = f.piece.text.size();
        } else {
            f.pendingSpace = true;
        }
    }
}

void TTextBuilder::EndCell()
{
    if (!hidden)
        flow().glue = false;
}

void TTextBuilder::BeginTextBox()
{
    if (!hidden)
        flows.append(Flow());
}

void TTextBuilder::EndTextBox()
{
    if (hidden)
        return;
    Piece p = endApart();
    Flow &f = flow();
    // With a line open the box waits for closeLine; otherwise its lines can go in right away.
    if (f.lineOpen)
        f.deferred.append(p);
    else
        appendPiece(f.piece, p);
}

int TTextBuilder::NoteMark()
{
    if (hidden)
        return 0;
    // The place is taken before the note's text is read, so numbers follow the order of the marks,
    // and EndNote fills the place later.
    notes.append(Piece());
    const int n = int(notes.size());
    Text(QStringLiteral("[%1]").arg(n));
    return n;
}

// Pushes a flow even when content is hidden, and the matching EndNote or EndApartText always takes
// one off, so the two stay paired whatever the hidden state.
void TTextBuilder::BeginApart(bool oneLine)
{
    Flow f;
    f.oneLine = oneLine;
    flows.append(f);
}

TTextBuilder::Piece TTextBuilder::endApart()
{
    if (flow().lineOpen)
        closeLine();
    Piece p = flows.takeLast().piece;
    return p;
}

void TTextBuilder::EndNote(int n)
{
    Piece p = endApart();
    // One line, trimmed: the note's own mark and the gap after it are not its text.
    qsizetype end = p.text.size();
    // Trailing control characters go as well, which removes the line's CR LF. With one leading
    // space, Text and CR LF, begin is 1 and end 5, and an anchor at 5 moves to 4, the end of the
    // trimmed text.
    while (end > 0 && p.text[end - 1].unicode() <= 0x20)
        --end;
    qsizetype begin = 0;
    while (begin < end && (p.text[begin] == QLatin1Char(' ') || p.text[begin] == QLatin1Char('\t')))
        ++begin;
    p.text = p.text.mid(begin, end - begin);
    for (Anchor &a : p.anchors)
        a.pos = std::clamp<qsizetype>(a.pos - begin, 0, p.text.size());
    // A note whose mark was hidden has number 0, and its text is dropped here.
    if (n > 0 && n <= notes.size())
        notes[n - 1] = p;
}

QString TTextBuilder::EndApartText()
{
    QString t = endApart().text;
    // Only line ends at the very end go; those between paragraphs stay. Anchors set inside this
    // text are dropped with the flow.
    while (t.endsWith(QLatin1String("\r\n")))
        t.chop(2);
    return t;
}

// Recorded even in hidden content, so a comment on dropped text keeps its place. If a space is
// still waiting, append later moves starts and points past it but leaves ends before it.
void TTextBuilder::anchor(const QString &key, int kind)
{
    Flow &f = flow();
    f.piece.anchors.append({key, kind, f.piece.text.size()});
}

void TTextBuilder::CommentStart(const QString &key) { anchor(key, 0); }
void TTextBuilder::CommentEnd(const QString &key) { anchor(key, 1); }
void TTextBuilder::CommentPoint(const QString &key) { anchor(key, 2); }

// Matched to its anchors by key only in Finish, so it may be added before or after them.
void TTextBuilder::AddComment(const QString &key, const QString &text, const QString &author, const QString &date)
{
    comments.append({key, text, author, date});
}

TImportedDocument TTextBuilder::Finish()
{
    // Flows left open are closed and their text is dropped; only the main text goes on.
    while (flows.size() > 1)
        endApart();
    Flow &f = flow();
    if (f.lineOpen)
        closeLine();
    bool first = true;
    for (qsizetype i = 0; i < notes.size(); ++i) {
        // An empty line separates the notes from the text, unless there is no text.
        if (first && !f.piece.text.isEmpty())
            f.piece.text.append(QLatin1String("\r\n"));
        first = false;
        f.piece.text.append(QStringLiteral("[%1] ").arg(i + 1));
        // Added after the mark, so that anchors inside the note move past it.
        appendPiece(f.piece, notes[i]);
        f.piece.text.append(QLatin1String("\r\n"));
    }
    TImportedDocument doc;
    doc.text = f.piece.text;
    QHash<QString, qsizetype> starts, ends, points;
    for (const Anchor &a : std::as_const(f.piece.anchors)) {
        auto &m = a.kind == 0 ? starts : a.kind == 1 ? ends : points;
        // The first anchor of a key wins; later ones with the same key are ignored.
        if (!m.contains(a.key))
            m.insert(a.key, a.pos);
    }
    for (const Comment &c : std::as_const(comments)) {
        TImportedComment out;
        out.text = c.text;
        out.author = c.author;
        out.date = QDateTime::fromString(c.date, Qt::ISODateWithMs);
        if (!out.date.isValid())
            out.date = QDateTime::fromString(c.date, Qt::ISODate);
        // A missing start or end falls back to the point, then to the other end, so a comment with
        // only a start gets length 0.
        const qsizetype point = points.value(c.key, -1);
        qsizetype s = starts.value(c.key, point);
        qsizetype e = ends.value(c.key, point);
        if (s < 0)
            s = e;
        if (e < 0)
            e = s;
        if (s < 0)
            s = e = -1; // anchored nowhere in the text
        // A stretch ending after a line's end stops at the line's last character.
        while (e > s && (doc.text[e - 1] == QLatin1Char('\n') || doc.text[e - 1] == QLatin1Char('\r')))
            --e;
        out.start = s;
        out.length = std::max<qsizetype>(e - s, 0);
        doc.comments.append(out);
    }
    // Comments with the same start keep the order they were added in; those without a place, at
    // -1, come first.
    std::stable_sort(doc.comments.begin(), doc.comments.end(),
                     [](const TImportedComment &a, const TImportedComment &b) { return a.start < b.start; });
    return doc;
}
