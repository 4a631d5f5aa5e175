/*
 * Writes projects and codebooks as REFI-QDA XML and reads them back. Writing builds the XML in
 * memory, with codes nested under their parents, and zips it with one UTF-8 text per source.
 * Reading takes two passes: the XML is first gathered into pending records, because texts, notes,
 * cases and codes refer to each other by GUID, and then ReadProjectFile resolves those references,
 * turns positions into code points and adds notices about what it changed or dropped. The reading
 * helpers share one Reader, whose place in the XML is their common state: each is called at an
 * element's start and leaves it at that element's end.
 */
#include "exchange/Project.h"

#include <algorithm>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

#include "exchange/CodedText.h"
#include "formats/Zip.h"
#include "platform/Errors.h"
#include "platform/Strings.h"
#include "formats/TextFile.h"
#include "velmora/Version.h"

namespace {

// The two namespaces are declared in what is written. Reading compares local names, and tests a
// namespace just for Code elements, by the prefix both of these share, so a file that declares no
// namespace is read too.
const QString ProjectNs = QStringLiteral("urn:QDA-XML:project:1.0");
const QString CodebookNs = QStringLiteral("urn:QDA-XML:codebook:1.0");
const QString Origin = QStringLiteral(VELMORA_TITLE);

// Characters XML 1.0 cannot carry become U+FFFD, so a stray control character in a
// name never makes the file unreadable.
QString xmlSafe(const QString &s)
{
    // The replacement is one character for one, so the length stays the same and a position
    // counted in the string still fits it.
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        // A proper surrogate pair is one valid character and is stepped over as a whole; a
        // surrogate without its partner cannot be encoded and falls to the replacement below.
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < out.size() && out[i + 1].isLowSurrogate();
        if (pair) {
            ++i;
            continue;
        }
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

// GUIDs compare without braces and letter case.
QString guidKey(QString g)
{
    // For example " {AB-12} " becomes "ab-12". Both sides of a lookup must pass through here: a
    // key stored as it was written would miss references spelled another way.
    g = g.trimmed().toLower();
    if (g.startsWith('{') && g.endsWith('}'))
        g = g.mid(1, g.size() - 2);
    return g;
}

// Writes code i with its description and then its children, recursing once for each level of
// nesting. children holds, for each code, the indexes of its direct children; written is shared by
// the whole run and tells the caller which codes are still to be written.
void writeCode(QXmlStreamWriter &w, const QList<TExchangeCode> &codes, const QList<QList<int>> &children, int i,
               QList<bool> &written)
{
    const TExchangeCode &c = codes[i];
    // Marked before the children are visited, so that a ring of parents ends: if code 0 has parent
    // 1 and code 1 has parent 0, writing 0 writes 1 inside it, and 1 finds 0 already written.
    written[i] = true;
    w.writeStartElement(QStringLiteral("Code"));
    w.writeAttribute(QStringLiteral("guid"), c.Guid);
    w.writeAttribute(QStringLiteral("name"), xmlSafe(c.Name));
    w.writeAttribute(QStringLiteral("isCodable"), QStringLiteral("true"));
    // Color is held as bare hex digits, so the '#' is added here and taken off again by readColor.
    // Attributes have to come before the first child element, since the writer closes the start
    // tag there.
    if (!c.Color.isEmpty())
        w.writeAttribute(QStringLiteral("color"), '#' + c.Color);
    if (!c.Description.isEmpty())
        w.writeTextElement(QStringLiteral("Description"), xmlSafe(c.Description));
    for (int k : children[i])
        if (!written[k])
            writeCode(w, codes, children, k, written);
    w.writeEndElement();
}

// Each code nested in its parent's element.
void writeCodes(QXmlStreamWriter &w, const QList<TExchangeCode> &codes)
{
    const int n = int(codes.size());
    // Siblings are appended in list order, so they keep that order in the file. A parent that is
    // out of range or the code itself is not entered, and the next loop writes such a code at the
    // top.
    QList<QList<int>> children(n);
    for (int i = 0; i < n; ++i)
        if (codes[i].Parent >= 0 && codes[i].Parent < n && codes[i].Parent != i)
            children[codes[i].Parent].append(i);
    QList<bool> written(n, false);
    w.writeStartElement(QStringLiteral("Codes"));
    for (int i = 0; i < n; ++i)
        if (codes[i].Parent < 0 || codes[i].Parent >= n || codes[i].Parent == i)
            writeCode(w, codes, children, i, written);
    // Parents that go round have no top: such codes go at the top, not lost.
    for (int i = 0; i < n; ++i)
        if (!written[i])
            writeCode(w, codes, children, i, written);
    w.writeEndElement();
}

QString sourceEntry(const TExchangeSource &s) { return QStringLiteral("sources/") + s.Guid + QStringLiteral(".txt"); }

// "#rgb" or "#rrggbb" as RRGGBB; anything else as empty.
QString readColor(QString c)
{
    c = c.trimmed();
    if (!c.startsWith('#'))
        return {};
    c = c.mid(1).toUpper();
    for (QChar ch : c)
        if (!ch.isDigit() && !(ch >= 'A' && ch <= 'F'))
            return {};
    // The short form doubles each digit: "#f0a" becomes "FF00AA".
    if (c.size() == 3)
        return QString(c[0]) + c[0] + c[1] + c[1] + c[2] + c[2];
    return c.size() == 6 ? c : QString();
}

// A pull reader over one XML document that turns every failure into an EFileError. fileName and
// what ("project" or "codebook") serve the message. The functions below share its position:
// attributes have to be fetched while it stands on the start element, before next, text or skip
// moves it on.
class Reader {
public:
    Reader(const QByteArray &xml, const QString &fileName, const QString &what)
        : r(xml), fileName(fileName), what(what) {}

    [[noreturn]] void fail(const QString &why) const
    {
        throw EFileError(QStringLiteral("\"%1\" is not a REFI-QDA %2: %3").arg(fileName, what, why));
    }
    // Called after each read. The stream reader does not throw but records an error and stops, so
    // without this check a truncated or malformed file would look like one that simply ended
    // early.
    void checkXml() const
    {
        if (r.hasError())
            fail(QStringLiteral("%1 (line %2)").arg(r.errorString(), QString::number(r.lineNumber())));
    }
    // The root element, which must be named root. The format has no DOCTYPE, and the
    // entities one declares can make a file of a few hundred bytes take gigabytes.
    void root(const QString &name)
    {
        // The document type comes before the root element, so checking each token on the way to
        // the root is enough to refuse it before any content is read.
        while (!r.atEnd() && !r.isStartElement()) {
            r.readNext();
            if (r.isDTD())
                fail(QStringLiteral("it has a DOCTYPE, which the format does not use, so it is refused"));
        }
        checkXml();
        if (!r.isStartElement() || r.name() != name)
            fail(QStringLiteral("its root element is not %1").arg(name));
    }
    // Moves on by one token; false at the end of the document. Loops of the form "next and not the
    // end of X" rely on the check in between: a file cut off inside X throws here instead of
    // returning as if X were complete.
    bool next()
    {
        r.readNext();
        checkXml();
        return !r.atEnd();
    }
    bool startOf(QStringView name) const { return r.isStartElement() && r.name() == name; }
    bool endOf(QStringView name) const { return r.isEndElement() && r.name() == name; }
    // A missing attribute gives an empty string, the same as one that is present but empty.
    QString attribute(const char *name) const { return r.attributes().value(QLatin1String(name)).toString(); }
    QString text()
    {
        // Text inside child elements is joined in, where the reader's default would be to report
        // an error. Afterwards the reader stands on the element's own end tag, so the caller will
        // not meet that end in its loop.
        const QString t = r.readElementText(QXmlStreamReader::IncludeChildElements);
        checkXml();
        return t;
    }
    void skip()
    {
        // Like text, this leaves the reader on the end tag of the element it was called at, with
        // all children passed over.
        r.skipCurrentElement();
        checkXml();
    }

    // An element of the standard, not one another tool adds in a namespace of its own.
    bool standard() const
    {
        return r.namespaceUri().isEmpty() || r.namespaceUri().startsWith(QLatin1String("urn:QDA-XML:"));
    }

    // At a CodeBook start: every Code within it, nested ones after their parent.
    // Elements not known here are entered, so no code inside them is lost. noteRefs,
    // when given, gets the index in out and the target of each code's NoteRef.
    void codes(QList<TExchangeCode> &out, QList<QPair<qsizetype, QString>> *noteRefs = nullptr)
    {
        // open and depths are stacks of equal height. In a CodeBook whose Codes holds A with B
        // inside, Codes makes depth 1; A saves that 1 and starts at 0; B gets A as its parent and
        // saves 0. Their ends restore 0 and then 1, and the end of Codes brings depth back to 0.
        QList<qsizetype> open; // indexes in out of the Codes being read
        int depth = 0;         // elements inside the innermost open code
        QList<int> depths;
        while (next()) {
            if (r.isStartElement()) {
                if (r.name() == QLatin1String("Code") && standard()) {
                    TExchangeCode c;
                    c.Guid = attribute("guid");
                    c.Name = attribute("name");
                    c.Color = readColor(attribute("color"));
                    // The innermost open code is the parent. Its index is lower than the new one's
                    // because a code is appended at its start tag, before anything inside it is
                    // read.
                    c.Parent = open.isEmpty() ? -1 : int(open.last());
                    open.append(out.size());
                    depths.append(depth);
                    depth = 0;
                    out.append(c);
                } else if (r.name() == QLatin1String("Description") && !open.isEmpty() && depth == 0) {
                    out[open.last()].Description = text();
                } else if (r.name() == QLatin1String("NoteRef") && !open.isEmpty() && depth == 0 && noteRefs) {
                    noteRefs->append({open.last(), attribute("targetGUID")});
                    // Unlike Description, whose text call uses up the end tag, a NoteRef's end
                    // will still arrive in this loop and count depth down, so its start has to
                    // count it up.
                    ++depth;
                } else {
                    ++depth;
                }
            } else if (r.isEndElement()) {
                if (r.name() == QLatin1String("CodeBook") && open.isEmpty())
                    return;
                // The end tag is tested with standard as the start tag was. A foreign element that
                // is also named Code counted depth up at its start, so its end must count down and
                // not close a code.
                if (r.name() == QLatin1String("Code") && standard() && depth == 0 && !open.isEmpty()) {
                    open.removeLast();
                    depth = depths.takeLast();
                } else {
                    --depth;
                }
            }
        }
    }

    QXmlStreamReader r;
    QString fileName, what;
};

// Reads a position of the element the reader stands on. A missing or non-numeric value refuses the
// file; a negative one gets through here, and ReadProjectFile, which knows the text's length,
// deals with the range.
qsizetype position(const Reader &rd, const char *name)
{
    bool ok = false;
    const qsizetype p = rd.attribute(name).trimmed().toLongLong(&ok);
    if (!ok)
        rd.fail(QStringLiteral("a selection's %1 is not a number").arg(QLatin1String(name)));
    return p;
}

QString decodeSource(const QByteArray &bytes, const QString &fileName, const QString &entry)
{
    // Stateless makes a character cut off at the end of the bytes an error at once; a decoder that
    // keeps state would hold the partial bytes back and wait for more.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw EFileError(QStringLiteral("\"%1\": the source \"%2\" is not UTF-8 text").arg(fileName, entry));
    // A byte-order mark is not part of the text the positions count.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

QString NewGuid()
{
    // A random (version 4) UUID from the securely seeded generator: as unique as the
    // system's, without a system call for each of a project's many selections.
    quint64 half[2];
    QRandomGenerator::global()->fillRange(half);
    QByteArray bytes(reinterpret_cast<const char *>(half), sizeof half);
    // Byte 6 keeps its low four bits and gets version 4 on top, byte 8 keeps its low six bits
    // under the variant bits 10: 0xFF becomes 0x4F in the first and 0xBF in the second. The order
    // of the bytes in half does not matter, as they are random.
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

QString NameGuid(const QString &text)
{
    // A version 5 UUID is a hash of the namespace and the text, so equal texts give equal GUIDs in
    // every run. Changing this namespace would change the GUIDs of all variables, cases and turns
    // in later exports. Callers put a prefix such as "variable:" or "speaker:" before a name, so
    // that a variable and a speaker named alike stay apart.
    static const QUuid space = QUuid::fromString(QStringLiteral("6f1c3c52-6a0e-4b53-9a55-0c8e5c0e7a31"));
    return QUuid::createUuidV5(space, text).toString(QUuid::WithoutBraces);
}

// The same for the same turn, so that a speaker's case can refer to it.
static QString turnGuid(const TExchangeSource &s, const TExchangeTurn &t)
{
    // The source and the start make up the key, so two turns of one source must not begin at the
    // same position.
    return NameGuid(QStringLiteral("turn:%1:%2").arg(s.Guid).arg(t.Start));
}

// Builds project.qde in memory. References are written by GUID and not checked: a selection's
// CodeGuid should be that of a code in project.Codes, and a value's Variable a name in
// project.Variables, or a reader finds nothing at the other end.
QByteArray ProjectXml(const TExchangeProject &project)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    // Declared before the root element is started, so that the declaration lands on the root and
    // the elements below need no prefix.
    w.writeDefaultNamespace(ProjectNs);
    w.writeStartElement(ProjectNs, QStringLiteral("Project"));
    w.writeAttribute(QStringLiteral("name"), xmlSafe(project.Name));
    w.writeAttribute(QStringLiteral("origin"), Origin);
    w.writeAttribute(QStringLiteral("creationDateTime"),
                     QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (!project.Codes.isEmpty()) {
        w.writeStartElement(QStringLiteral("CodeBook"));
        writeCodes(w, project.Codes);
        w.writeEndElement();
    }
    // Each speaker, in the order they first speak, with the sources' turns.
    QStringList speakers;
    for (const TExchangeSource &s : project.Sources)
        for (const TExchangeTurn &t : s.Turns)
            if (!speakers.contains(t.Speaker))
                speakers << t.Speaker;
    // Each source's values on a case of its own that refers to it, and the speakers.
    if (!project.Variables.isEmpty() || !speakers.isEmpty()) {
        if (!project.Variables.isEmpty()) {
            w.writeStartElement(QStringLiteral("Variables"));
            for (const QString &v : project.Variables) {
                w.writeStartElement(QStringLiteral("Variable"));
                // The GUID is made from the raw name, not the xmlSafe one. The VariableRef below
                // hashes the raw name as well, and the two must stay alike for a value to find its
                // variable.
                w.writeAttribute(QStringLiteral("guid"), NameGuid(QStringLiteral("variable:") + v));
                w.writeAttribute(QStringLiteral("name"), xmlSafe(v));
                w.writeAttribute(QStringLiteral("typeOfVariable"), QStringLiteral("Text"));
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeStartElement(QStringLiteral("Cases"));
        // Stays false when there are variables but no source has a value and nobody speaks, which
        // would leave Cases empty.
        bool any = !speakers.isEmpty();
        for (const TExchangeSource &s : project.Sources) {
            if (s.Values.isEmpty())
                continue;
            any = true;
            w.writeStartElement(QStringLiteral("Case"));
            w.writeAttribute(QStringLiteral("guid"), NameGuid(QStringLiteral("case:") + s.Guid));
            w.writeAttribute(QStringLiteral("name"), xmlSafe(s.Name));
            for (const TExchangeValue &v : s.Values) {
                w.writeStartElement(QStringLiteral("VariableValue"));
                // writeEmptyElement leaves its tag open for attributes until the next write, and
                // takes no writeEndElement of its own. The one after TextValue closes
                // VariableValue.
                w.writeEmptyElement(QStringLiteral("VariableRef"));
                w.writeAttribute(QStringLiteral("targetGUID"), NameGuid(QStringLiteral("variable:") + v.Variable));
                w.writeTextElement(QStringLiteral("TextValue"), xmlSafe(v.Value));
                w.writeEndElement();
            }
            w.writeEmptyElement(QStringLiteral("SourceRef"));
            w.writeAttribute(QStringLiteral("targetGUID"), s.Guid);
            w.writeEndElement();
        }
        // A speaker is a case: its turns are the selections it refers to.
        for (const QString &speaker : speakers) {
            w.writeStartElement(QStringLiteral("Case"));
            w.writeAttribute(QStringLiteral("guid"), NameGuid(QStringLiteral("speaker:") + speaker));
            w.writeAttribute(QStringLiteral("name"), xmlSafe(speaker));
            for (const TExchangeSource &s : project.Sources)
                for (const TExchangeTurn &t : s.Turns)
                    if (t.Speaker == speaker) {
                        // Refers to the selection written under Sources further down; turnGuid
                        // gives the same GUID in both places without a table of them.
                        w.writeEmptyElement(QStringLiteral("SelectionRef"));
                        w.writeAttribute(QStringLiteral("targetGUID"), turnGuid(s, t));
                    }
            w.writeEndElement();
        }
        // The schema wants at least one case in Cases.
        if (!any) {
            w.writeStartElement(QStringLiteral("Case"));
            w.writeAttribute(QStringLiteral("guid"), NameGuid(QStringLiteral("case:none")));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    if (!project.Sources.isEmpty()) {
        w.writeStartElement(QStringLiteral("Sources"));
        for (const TExchangeSource &s : project.Sources) {
            w.writeStartElement(QStringLiteral("TextSource"));
            w.writeAttribute(QStringLiteral("guid"), s.Guid);
            w.writeAttribute(QStringLiteral("name"), xmlSafe(s.Name));
            w.writeAttribute(QStringLiteral("plainTextPath"), QStringLiteral("internal://") + s.Guid + ".txt");
            if (!s.Description.isEmpty())
                w.writeTextElement(QStringLiteral("Description"), xmlSafe(s.Description));
            // A memo is a selection with a description, and no coding.
            for (const TExchangeMemo &m : s.Memos) {
                w.writeStartElement(QStringLiteral("PlainTextSelection"));
                w.writeAttribute(QStringLiteral("guid"), NewGuid());
                w.writeAttribute(QStringLiteral("name"), QStringLiteral("Memo"));
                // Start and End go out as code points of the source's text, End being the position
                // after the last character: a memo on the first three characters is written as 0
                // and 3.
                w.writeAttribute(QStringLiteral("startPosition"), QString::number(m.Start));
                w.writeAttribute(QStringLiteral("endPosition"), QString::number(m.End));
                w.writeTextElement(QStringLiteral("Description"), xmlSafe(m.Text));
                w.writeEndElement();
            }
            // A turn is a selection named by its speaker, without coding.
            for (const TExchangeTurn &t : s.Turns) {
                // Having neither a coding nor a description, a turn adds nothing when
                // ReadProjectFile reads the file back. A memo comes back as a note of its place,
                // through its Description.
                w.writeStartElement(QStringLiteral("PlainTextSelection"));
                w.writeAttribute(QStringLiteral("guid"), turnGuid(s, t));
                w.writeAttribute(QStringLiteral("name"), xmlSafe(t.Speaker));
                w.writeAttribute(QStringLiteral("startPosition"), QString::number(t.Start));
                w.writeAttribute(QStringLiteral("endPosition"), QString::number(t.End));
                w.writeEndElement();
            }
            // Each selection carries one coding. A passage with two codes is therefore two
            // selections with the same positions, each with a GUID of its own.
            for (const TExchangeSelection &sel : s.Selections) {
                w.writeStartElement(QStringLiteral("PlainTextSelection"));
                w.writeAttribute(QStringLiteral("guid"), NewGuid());
                w.writeAttribute(QStringLiteral("startPosition"), QString::number(sel.Start));
                w.writeAttribute(QStringLiteral("endPosition"), QString::number(sel.End));
                w.writeStartElement(QStringLiteral("Coding"));
                w.writeAttribute(QStringLiteral("guid"), NewGuid());
                w.writeEmptyElement(QStringLiteral("CodeRef"));
                w.writeAttribute(QStringLiteral("targetGUID"), sel.CodeGuid);
                w.writeEndElement();
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

QByteArray CodebookXml(const QList<TExchangeCode> &codes)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeDefaultNamespace(CodebookNs);
    w.writeStartElement(CodebookNs, QStringLiteral("CodeBook"));
    w.writeAttribute(QStringLiteral("origin"), Origin);
    writeCodes(w, codes);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

void WriteProjectFile(const QString &path, const TExchangeProject &project)
{
    // The whole archive is put together in memory before the file is touched, so a failure while
    // building it leaves an existing file at path as it was. Texts go in as plain UTF-8 without
    // xmlSafe, since they are entries of their own and not XML.
    TZipWriter zip;
    zip.Add(QStringLiteral("project.qde"), ProjectXml(project));
    for (const TExchangeSource &s : project.Sources)
        zip.Add(sourceEntry(s), s.Text.toUtf8());
    WriteWholeFile(path, zip.Bytes());
}

void WriteCodebookFile(const QString &path, const QList<TExchangeCode> &codes)
{
    WriteWholeFile(path, CodebookXml(codes));
}

namespace {

QByteArray projectQde(const TZipReader &zip, const QString &path)
{
    if (!zip.Contains(QStringLiteral("project.qde")))
        throw EFileError(QStringLiteral("\"%1\" is not a REFI-QDA project: it holds no project.qde").arg(path));
    return zip.Read(QStringLiteral("project.qde"));
}

// The code GUIDs of the Coding elements up to the end of element.
QStringList codings(Reader &rd, QStringView element)
{
    // The reader must stand on the start of element. Other elements inside are entered and
    // ignored, so a CodeRef is found at whatever depth it lies.
    QStringList guids;
    while (rd.next() && !rd.endOf(element))
        if (rd.startOf(u"CodeRef"))
            guids << rd.attribute("targetGUID");
    return guids;
}

// The zip entry of an internal:// path, or empty when the path leads out of the
// archive's own files (an absolute path, "..").
QString internalEntry(const QString &plainPath)
{
    if (!plainPath.startsWith(QLatin1String("internal://")))
        return {};
    const QString rest = plainPath.mid(11);
    if (rest.isEmpty() || rest.startsWith('/') || rest.startsWith('\\') || rest.contains(':'))
        return {};
    for (const QString &part : QString(rest).replace('\\', '/').split('/'))
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return {};
    return QStringLiteral("sources/") + rest;
}

// Positions of a writer that counts each CR LF as one character, as code points.
class TCrLfOnce {
public:
    explicit TCrLfOnce(const QString &text)
    {
        qsizetype point = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // The second half of a surrogate pair is not a code point of its own.
            if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
                continue;
            // point is the place of the CR in code points, and each earlier break was one
            // character shorter for the writer. In "a\r\nb\r\nc" the CRs are at 1 and 4, so breaks
            // holds 1 and 3, and count is 7 - 2 = 5.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                breaks.append(point - breaks.size()); // where the writer counts this break
            ++point;
        }
        count = point - breaks.size();
    }
    qsizetype Count() const { return count; }
    // Each break before the position adds the LF the writer did not count.
    qsizetype ToCodePoints(qsizetype p) const
    {
        // breaks is in ascending order, so the search gives the number of breaks strictly before
        // p. With breaks 1 and 3, position 2 (the "b") becomes 3 and the end, 5, becomes 7. A
        // position at a break itself stays on its CR. No range is checked here; callers compare
        // with Count first.
        return p + (std::lower_bound(breaks.begin(), breaks.end(), p) - breaks.begin());
    }

private:
    QList<qsizetype> breaks;
    qsizetype count = 0;
};

// A selection as the file states it. Its positions are still in the writer's way of counting,
// since the source's text may not have been read yet, and its codes and notes are unresolved
// GUIDs.
struct PendingSelection {
    qsizetype start = 0, end = 0;
    QStringList codes;
    QString description;
    QStringList notes;
};

// A text source between the two passes of ReadProjectFile.
struct Pending {
    TExchangeSource source;
    QString entry;   // sources/... in the zip, or empty for content in the XML
    // Tells an empty PlainTextContent, which is a valid empty text, from none at all. When it is
    // set, the zip entry is not read even if one is named.
    bool hasContent = false;
    QList<PendingSelection> selections;
    QStringList wholeCodings;
    QString description;
    QStringList notes;
    QList<std::pair<QString, QString>> values; // variable GUID, value
};

struct PendingNote {
    QString name, text, entry;
    // The text it is on, as an annotation holds it (a PlainTextSelection inside the
    // Note); -1 when none.
    qsizetype start = -1, end = -1;
};

void readSelection(Reader &rd, Pending &p)
{
    PendingSelection sel;
    // Both positions are read before the loop, as the attributes are gone once the reader moves
    // on.
    sel.start = position(rd, "startPosition");
    sel.end = position(rd, "endPosition");
    while (rd.next() && !rd.endOf(u"PlainTextSelection")) {
        if (rd.startOf(u"Description"))
            sel.description = rd.text();
        else if (rd.startOf(u"CodeRef"))
            sel.codes << rd.attribute("targetGUID");
        else if (rd.startOf(u"NoteRef"))
            sel.notes << rd.attribute("targetGUID");
    }
    p.selections.append(sel);
}

// A VariableValue: its variable's GUID and its value as text, whatever its type.
std::pair<QString, QString> readValue(Reader &rd)
{
    std::pair<QString, QString> v;
    while (rd.next() && !rd.endOf(u"VariableValue")) {
        if (rd.startOf(u"VariableRef")) {
            v.first = guidKey(rd.attribute("targetGUID"));
            // Skipping to the end of the reference keeps the reader off its start tag; whatever
            // other element follows is taken to hold the value, so text, numbers and dates need no
            // cases of their own.
            rd.skip();
        } else if (rd.r.isStartElement()) {
            v.second = rd.text();
        }
    }
    return v;
}

// Gathers one TextSource without resolving anything: the text may lie in the zip and the notes may
// come later in the XML. A Coding directly in the source applies to the whole text and goes to
// wholeCodings; those of a selection are taken by readSelection.
Pending readTextSource(Reader &rd)
{
    Pending p;
    p.source.Guid = rd.attribute("guid");
    p.source.Name = rd.attribute("name");
    p.entry = internalEntry(rd.attribute("plainTextPath"));
    while (rd.next() && !rd.endOf(u"TextSource")) {
        if (!rd.r.isStartElement())
            continue;
        if (rd.startOf(u"PlainTextContent")) {
            p.source.Text = rd.text();
            p.hasContent = true;
        } else if (rd.startOf(u"PlainTextSelection")) {
            readSelection(rd, p);
        } else if (rd.startOf(u"Coding")) {
            p.wholeCodings << codings(rd, u"Coding");
        } else if (rd.startOf(u"Description")) {
            p.description = rd.text();
        } else if (rd.startOf(u"NoteRef")) {
            p.notes << rd.attribute("targetGUID");
            rd.skip();
        } else if (rd.startOf(u"VariableValue")) {
            p.values.append(readValue(rd));
        } else {
            rd.skip();
        }
    }
    return p;
}

// The Note elements up to the end of Notes, by GUID.
void readNotes(Reader &rd, QHash<QString, PendingNote> &notes, QStringList &order)
{
    while (rd.next() && !rd.endOf(u"Notes")) {
        if (!rd.startOf(u"Note"))
            continue;
        PendingNote n;
        const QString guid = guidKey(rd.attribute("guid"));
        n.name = rd.attribute("name");
        n.entry = internalEntry(rd.attribute("plainTextPath"));
        while (rd.next() && !rd.endOf(u"Note")) {
            if (rd.startOf(u"PlainTextContent")) {
                n.text = rd.text();
            } else if (rd.startOf(u"PlainTextSelection") && n.start < 0) {
                n.start = position(rd, "startPosition");
                n.end = position(rd, "endPosition");
                rd.skip();
            } else if (rd.r.isStartElement())
                rd.skip();
        }
        // order lists each GUID once, in file order, because the hash has no order to rely on.
        // When two notes share a GUID the later one replaces the earlier, in the place of the
        // first.
        if (!notes.contains(guid))
            order << guid;
        notes.insert(guid, n);
    }
}

QString quoted(const QString &s) { return '"' + s + '"'; }

} // namespace

bool CountsCrLfOnce(const QString &origin)
{
    // Just the beginning is compared, so a version number after the program's name does not
    // matter.
    return origin.trimmed().startsWith(QLatin1String("ATLAS.ti"), Qt::CaseInsensitive);
}

// The first loop gathers the XML; everything after it resolves what was gathered. Sources come out
// in file order, and Notes in the order project, sources, codes, then those nothing refers to.
// Throws EFileError for a malformed file or a selection outside its source, so a caller gets
// either the whole project or nothing.
TExchangeProject ReadProjectFile(const QString &path)
{
    const TZipReader zip(path);
    Reader rd(projectQde(zip, path), path, QStringLiteral("project"));
    rd.root(QStringLiteral("Project"));
    TExchangeProject project;
    project.Name = rd.attribute("name");
    project.Origin = rd.attribute("origin");
    QList<Pending> pending;
    QList<QPair<qsizetype, QString>> codeNotes;
    QStringList projectNotes;
    QString projectDescription;
    QHash<QString, PendingNote> notes;
    QStringList noteOrder;
    QList<std::pair<QString, QString>> variables;                // GUID, name
    QHash<QString, QList<std::pair<QString, QString>>> caseValues; // by source GUID
    // 0 directly inside Project and 1 inside Sources. The helpers use up the end tags of what they
    // read, so the ends met in this loop are those of Sources and of Project itself, and level
    // stays right only as long as each branch ends that way.
    int level = 0; // elements open below Project
    while (rd.next()) {
        if (rd.r.isEndElement()) {
            --level;
            continue;
        }
        if (!rd.r.isStartElement())
            continue;
        if (level == 0 && rd.startOf(u"CodeBook")) {
            rd.codes(project.Codes, &codeNotes);
            continue;
        }
        if (level == 0 && rd.startOf(u"Users")) {
            while (rd.next() && !rd.endOf(u"Users"))
                if (rd.startOf(u"User"))
                    project.Users << rd.attribute("name");
            continue;
        }
        if (level == 0 && rd.startOf(u"Notes")) {
            readNotes(rd, notes, noteOrder);
            continue;
        }
        if (level == 0 && rd.startOf(u"Description")) {
            projectDescription = rd.text();
            continue;
        }
        if (level == 0 && rd.startOf(u"NoteRef")) {
            projectNotes << rd.attribute("targetGUID");
            rd.skip();
            continue;
        }
        if (level == 0 && rd.startOf(u"Variables")) {
            while (rd.next() && !rd.endOf(u"Variables"))
                if (rd.startOf(u"Variable")) {
                    variables.append({guidKey(rd.attribute("guid")), rd.attribute("name")});
                    rd.skip();
                }
            continue;
        }
        if (level == 0 && rd.startOf(u"Cases")) {
            while (rd.next() && !rd.endOf(u"Cases")) {
                if (!rd.startOf(u"Case"))
                    continue;
                // Values and sources are collected until the case ends, so it does not matter
                // which come first. Each source the case names then gets all of its values.
                QList<std::pair<QString, QString>> values;
                QStringList sources;
                while (rd.next() && !rd.endOf(u"Case")) {
                    if (rd.startOf(u"VariableValue"))
                        values.append(readValue(rd));
                    else if (rd.startOf(u"SourceRef"))
                        sources << guidKey(rd.attribute("targetGUID"));
                    // After readValue the reader stands on an end tag, so this does not skip a
                    // second element. A SourceRef has had its attribute read by now and can go.
                    if (rd.r.isStartElement() && !rd.startOf(u"VariableValue"))
                        rd.skip();
                }
                for (const QString &source : sources)
                    caseValues[source].append(values);
            }
            continue;
        }
        if (level == 1 && rd.startOf(u"TextSource")) {
            Pending p = readTextSource(rd);
            if (p.entry.isEmpty() && !p.hasContent)
                project.Skipped << QStringLiteral("text source \"%1\" (its plain text is not inside the project)")
                                       .arg(p.source.Name);
            else
                pending.append(p);
            continue;
        }
        if (level == 1 && rd.r.isStartElement()) {
            // Sources this program cannot code: pictures, PDF, audio, video.
            project.Skipped << QStringLiteral("%1 \"%2\"").arg(rd.r.name().toString(), rd.attribute("name"));
            rd.skip();
            continue;
        }
        if (level == 0 && !rd.startOf(u"Sources")) {
            rd.skip();
            continue;
        }
        // Reached just for the start of Sources: every other element directly inside Project has
        // been read or skipped above, and so has everything inside Sources.
        ++level;
    }

    // Of codes sharing a GUID the first takes the codings; the user is told.
    QHash<QString, int> codeIndex;
    for (int i = 0; i < project.Codes.size(); ++i) {
        const QString key = guidKey(project.Codes[i].Guid);
        // Both codes stay in project.Codes with their names. Just the lookup is decided here: it
        // leads to the first one's index, and the second remains without codings.
        const auto first = codeIndex.constFind(key);
        if (first == codeIndex.cend())
            codeIndex.insert(key, i);
        else
            project.Notices << QStringLiteral("The codes %1 and %2 share one GUID (%3): the codings of both went "
                                              "to %1.")
                                   .arg(quoted(project.Codes[*first].Name), quoted(project.Codes[i].Name),
                                        project.Codes[i].Guid);
    }

    // A note's file is read once, however many places refer to it: the copies share it.
    // at, when given, places a note on a source that holds a selection of its text.
    auto addNotes = [&](const QStringList &refs, TExchangeNote owner,
                        const std::function<void(const PendingNote &, TExchangeNote &)> &at = {}) {
        for (const QString &ref : refs) {
            // A reference to a note the project does not hold is passed over without a notice.
            const auto n = notes.find(guidKey(ref));
            if (n == notes.end())
                continue;
            // The entry's text takes precedence over the note's inline text, which stays when the
            // zip has no such entry. Clearing entry afterwards marks the note as read, so the next
            // reference uses the stored text.
            if (!n->entry.isEmpty() && zip.Contains(n->entry))
                n->text = QString::fromUtf8(zip.Read(n->entry));
            n->entry.clear();
            // owner is this call's own copy and is reused for each reference, so the callback has
            // to set both positions each time, or a note would inherit the place of the one before
            // it.
            if (at)
                at(*n, owner);
            owner.Name = n->name;
            owner.Text = n->text;
            project.Notes.append(owner);
        }
    };
    auto addDescription = [&](const QString &text, TExchangeNote owner) {
        // Blank text is dropped, but any other is stored as it was, with its spaces and line
        // breaks.
        if (TrimText(text).isEmpty())
            return;
        owner.Description = true;
        owner.Text = text;
        project.Notes.append(owner);
    };
    addDescription(projectDescription, {});
    addNotes(projectNotes, {});

    const bool crLfOnce = CountsCrLfOnce(project.Origin);
    QHash<QString, QString> texts; // a file several sources name is read and decoded once
    for (Pending &p : pending) {
        TExchangeSource &s = p.source;
        const QString where = p.entry.isEmpty() ? s.Name : p.entry;
        if (!p.hasContent) {
            const QByteArray bytes = zip.Read(p.entry); // counts against the archive's budget each time
            const QString key = p.entry.toLower();
            auto known = texts.constFind(key);
            if (known == texts.cend())
                known = texts.insert(key, decodeSource(bytes, path, p.entry));
            s.Text = *known;
        }
        const qsizetype length = TCodePoints(s.Text).Count();
        const TCrLfOnce once(crLfOnce ? s.Text : QString());
        // The text's length as the writer counted it, which is what the file's positions are
        // checked against. length, in code points, is what positions in the result are measured
        // in.
        const qsizetype counted = crLfOnce ? once.Count() : length;
        auto toPoints = [&](qsizetype q) { return crLfOnce ? once.ToCodePoints(q) : q; };
        int unknown = 0;
        // Looks up a coding's code and counts the misses, which become one notice for the source
        // after all its selections. The pointer stays valid because project.Codes no longer
        // changes.
        auto code = [&](const QString &guid) -> const TExchangeCode * {
            const auto it = codeIndex.constFind(guidKey(guid));
            if (it == codeIndex.cend()) {
                ++unknown;
                return nullptr;
            }
            return &project.Codes[*it];
        };
        TExchangeNote owner;
        owner.Source = s.Name;
        addDescription(p.description, owner);
        // An annotation: a note on the source that names the text it is on. One
        // outside the text stays on the source as a whole.
        addNotes(p.notes, owner, [&](const PendingNote &n, TExchangeNote &o) {
            const bool inside = n.start >= 0 && n.start <= n.end && n.end <= counted;
            o.Start = inside ? toPoints(n.start) : -1;
            o.End = inside ? toPoints(n.end) : -1;
        });
        for (const PendingSelection &sel : p.selections) {
            // Checked before any conversion, in the writer's own counting. An empty selection and
            // one that ends exactly at the text's end pass. Anything outside refuses the whole
            // project, since such positions cannot belong to this text.
            if (sel.start < 0 || sel.end < sel.start || sel.end > counted)
                throw EFileError(QStringLiteral("\"%1\": a selection (%2 to %3) lies outside its source \"%4\" "
                                                "of %5 characters")
                                     .arg(path, QString::number(sel.start), QString::number(sel.end), where,
                                          QString::number(counted)));
            const qsizetype start = toPoints(sel.start), end = toPoints(sel.end);
            // A selection with several codes becomes one entry per code over the same range, each
            // with the GUID as the codebook spells it. One without codes adds no entry, but its
            // description and notes below are still kept with its place.
            for (const QString &g : sel.codes)
                if (const TExchangeCode *c = code(g))
                    s.Selections.append({start, end, c->Guid});
            TExchangeNote at = owner;
            at.Start = start;
            at.End = end;
            addDescription(sel.description, at);
            addNotes(sel.notes, at);
        }
        // length is already in code points, so these do not go through toPoints.
        for (const QString &g : p.wholeCodings)
            if (const TExchangeCode *c = code(g))
                s.Selections.append({0, length, c->Guid});
        if (unknown > 0)
            project.Notices << QStringLiteral("%1 in %2 of a code that is not in the codebook %3 left out.")
                                   .arg(unknown == 1 ? QStringLiteral("1 coding")
                                                     : QStringLiteral("%1 codings").arg(unknown),
                                        quoted(s.Name), QLatin1String(unknown == 1 ? "was" : "were"));
        // Its values: its own first, then its cases', each variable once.
        QList<std::pair<QString, QString>> values = p.values + caseValues.value(guidKey(s.Guid));
        // The first non-empty value of a variable wins. If the source has "Age" empty and its case
        // has "Age" 34, the source gets 34; if the source has 33, the case's 34 is ignored.
        for (const auto &[guid, value] : values) {
            // A value whose variable the project does not declare has no name to go by and is
            // dropped.
            const auto v = std::find_if(variables.cbegin(), variables.cend(),
                                        [&](const auto &var) { return var.first == guid; });
            if (v == variables.cend() || value.isEmpty() ||
                std::any_of(s.Values.cbegin(), s.Values.cend(), [&](const TExchangeValue &x) { return x.Variable == v->second; }))
                continue;
            s.Values.append({v->second, value});
        }
        // Moves out the source alone. The notes and selections of the pending record stay intact,
        // and the search for unreferred notes further down still needs them.
        project.Sources.append(std::move(s));
    }
    // Every declared variable is listed, with or without values. Two that share a name become one,
    // as values are matched by name from here on.
    for (const auto &[guid, name] : variables)
        if (!project.Variables.contains(name))
            project.Variables << name;
    for (const auto &[index, ref] : codeNotes) {
        TExchangeNote owner;
        owner.Code = project.Codes[index].Name;
        addNotes({ref}, owner);
    }
    // Notes nothing refers to belong to the project.
    QSet<QString> referred;
    // Collects references by key whether or not the note exists; a GUID that matches nothing does
    // no harm, as just the notes in noteOrder are tested against the set.
    auto refer = [&](const QStringList &refs) {
        for (const QString &r : refs)
            referred.insert(guidKey(r));
    };
    refer(projectNotes);
    for (const Pending &p : pending) {
        refer(p.notes);
        for (const PendingSelection &sel : p.selections)
            refer(sel.notes);
    }
    for (const auto &c : codeNotes)
        referred.insert(guidKey(c.second));
    for (const QString &guid : noteOrder)
        if (!referred.contains(guid))
            addNotes({guid}, {});
    return project;
}

// Takes either kind of file and tells them apart by content, not by extension. A project gives the
// codes of its CodeBook and nothing else; a project without one gives an empty list.
QList<TExchangeCode> ReadCodebookFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ReadWholeFile(path); // throws, naming the file and why
    QList<TExchangeCode> codes;
    // A zip archive begins with the letters PK. peek leaves the file's position where it was.
    if (file.peek(2) == "PK") {
        const TZipReader zip(path);
        Reader rd(projectQde(zip, path), path, QStringLiteral("project"));
        rd.root(QStringLiteral("Project"));
        // Skipping every other child keeps the search to the direct children of Project, and the
        // sources' texts are not read from the zip at all.
        while (rd.next()) {
            if (rd.startOf(u"CodeBook"))
                rd.codes(codes);
            else if (rd.r.isStartElement())
                rd.skip();
        }
        return codes;
    }
    // A codebook is a few kilobytes; none is read past what a project may inflate to.
    if (file.size() > TZipReader::MaxBudget)
        throw EFileError(QStringLiteral("\"%1\" is refused as too large: a codebook may take at most %2 MB")
                             .arg(path, QString::number(TZipReader::MaxBudget >> 20)));
    file.close();
    Reader rd(ReadWholeFile(path), path, QStringLiteral("codebook"));
    rd.root(QStringLiteral("CodeBook"));
    rd.codes(codes);
    return codes;
}
