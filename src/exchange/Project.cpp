#include "exchange/Project.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "exchange/CodedText.h"
#include "platform/Zip.h"
#include "platform/Errors.h"
#include "platform/TextFile.h"
#include "velmora/Version.h"

namespace {

const QString ProjectNs = QStringLiteral("urn:QDA-XML:project:1.0");
const QString CodebookNs = QStringLiteral("urn:QDA-XML:codebook:1.0");
const QString Origin = QStringLiteral(VELMORA_TITLE);

// Characters XML 1.0 cannot carry become U+FFFD, so a stray control character in a
// name never makes the file unreadable.
QString xmlSafe(const QString &s)
{
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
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
    g = g.trimmed().toLower();
    if (g.startsWith('{') && g.endsWith('}'))
        g = g.mid(1, g.size() - 2);
    return g;
}

void writeCodes(QXmlStreamWriter &w, const QList<TExchangeCode> &codes)
{
    w.writeStartElement(QStringLiteral("Codes"));
    for (const TExchangeCode &c : codes) {
        w.writeStartElement(QStringLiteral("Code"));
        w.writeAttribute(QStringLiteral("guid"), c.Guid);
        w.writeAttribute(QStringLiteral("name"), xmlSafe(c.Name));
        w.writeAttribute(QStringLiteral("isCodable"), QStringLiteral("true"));
        if (!c.Color.isEmpty())
            w.writeAttribute(QStringLiteral("color"), '#' + c.Color);
        if (!c.Description.isEmpty())
            w.writeTextElement(QStringLiteral("Description"), xmlSafe(c.Description));
        w.writeEndElement();
    }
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
    if (c.size() == 3)
        return QString(c[0]) + c[0] + c[1] + c[1] + c[2] + c[2];
    return c.size() == 6 ? c : QString();
}

class Reader {
public:
    Reader(const QByteArray &xml, const QString &fileName, const QString &what)
        : r(xml), fileName(fileName), what(what) {}

    [[noreturn]] void fail(const QString &why) const
    {
        throw EFileError(QStringLiteral("\"%1\" is not a REFI-QDA %2: %3").arg(fileName, what, why));
    }
    void checkXml() const
    {
        if (r.hasError())
            fail(QStringLiteral("%1 (line %2)").arg(r.errorString()).arg(r.lineNumber()));
    }
    // The root element, which must be named root.
    void root(const QString &name)
    {
        while (!r.atEnd() && !r.isStartElement())
            r.readNext();
        checkXml();
        if (!r.isStartElement() || r.name() != name)
            fail(QStringLiteral("its root element is not %1").arg(name));
    }
    bool next()
    {
        r.readNext();
        checkXml();
        return !r.atEnd();
    }
    bool startOf(QStringView name) const { return r.isStartElement() && r.name() == name; }
    bool endOf(QStringView name) const { return r.isEndElement() && r.name() == name; }
    QString attribute(const char *name) const { return r.attributes().value(QLatin1String(name)).toString(); }
    QString text()
    {
        const QString t = r.readElementText(QXmlStreamReader::IncludeChildElements);
        checkXml();
        return t;
    }
    void skip()
    {
        r.skipCurrentElement();
        checkXml();
    }

    // An element of the standard, not one another tool adds in a namespace of its own.
    bool standard() const
    {
        return r.namespaceUri().isEmpty() || r.namespaceUri().startsWith(QLatin1String("urn:QDA-XML:"));
    }

    // At a CodeBook start: every Code within it, nested ones after their parent.
    // Elements not known here are entered, so no code inside them is lost.
    void codes(QList<TExchangeCode> &out)
    {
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
                    open.append(out.size());
                    depths.append(depth);
                    depth = 0;
                    out.append(c);
                } else if (r.name() == QLatin1String("Description") && !open.isEmpty() && depth == 0) {
                    out[open.last()].Description = text();
                } else {
                    ++depth;
                }
            } else if (r.isEndElement()) {
                if (r.name() == QLatin1String("CodeBook") && open.isEmpty())
                    return;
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
    bytes[6] = char((bytes[6] & 0x0F) | 0x40);
    bytes[8] = char((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

QString NameGuid(const QString &text)
{
    static const QUuid space = QUuid::fromString(QStringLiteral("6f1c3c52-6a0e-4b53-9a55-0c8e5c0e7a31"));
    return QUuid::createUuidV5(space, text).toString(QUuid::WithoutBraces);
}

QByteArray ProjectXml(const TExchangeProject &project)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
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
    if (!project.Sources.isEmpty()) {
        w.writeStartElement(QStringLiteral("Sources"));
        for (const TExchangeSource &s : project.Sources) {
            w.writeStartElement(QStringLiteral("TextSource"));
            w.writeAttribute(QStringLiteral("guid"), s.Guid);
            w.writeAttribute(QStringLiteral("name"), xmlSafe(s.Name));
            w.writeAttribute(QStringLiteral("plainTextPath"), QStringLiteral("internal://") + s.Guid + ".txt");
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
    QStringList guids;
    while (rd.next() && !rd.endOf(element))
        if (rd.startOf(u"CodeRef"))
            guids << rd.attribute("targetGUID");
    return guids;
}

} // namespace

TExchangeProject ReadProjectFile(const QString &path)
{
    const TZipReader zip(ReadWholeFile(path), path);
    Reader rd(projectQde(zip, path), path, QStringLiteral("project"));
    rd.root(QStringLiteral("Project"));
    TExchangeProject project;
    project.Name = rd.attribute("name");
    QHash<QString, int> codeIndex;
    struct Pending {
        TExchangeSource source;
        QString entry;   // sources/... in the zip, or empty for content in the XML
        bool hasContent = false;
        QStringList wholeCodings;
    };
    QList<Pending> pending;
    int level = 0; // elements open below Project
    while (rd.next()) {
        if (rd.r.isEndElement()) {
            --level;
            continue;
        }
        if (!rd.r.isStartElement())
            continue;
        if (level == 0 && rd.startOf(u"CodeBook")) {
            rd.codes(project.Codes);
            continue;
        }
        if (level == 1 && rd.startOf(u"TextSource")) {
            Pending p;
            p.source.Guid = rd.attribute("guid");
            p.source.Name = rd.attribute("name");
            const QString plainPath = rd.attribute("plainTextPath");
            if (plainPath.startsWith(QLatin1String("internal://")))
                p.entry = QStringLiteral("sources/") + plainPath.mid(11);
            while (rd.next() && !rd.endOf(u"TextSource")) {
                if (!rd.r.isStartElement())
                    continue;
                if (rd.startOf(u"PlainTextContent")) {
                    p.source.Text = rd.text();
                    p.hasContent = true;
                } else if (rd.startOf(u"PlainTextSelection")) {
                    const qsizetype start = position(rd, "startPosition"), end = position(rd, "endPosition");
                    for (const QString &g : codings(rd, u"PlainTextSelection"))
                        p.source.Selections.append({start, end, g});
                } else if (rd.startOf(u"Coding")) {
                    p.wholeCodings << codings(rd, u"Coding");
                } else {
                    rd.skip();
                }
            }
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
        ++level;
    }
    for (int i = 0; i < project.Codes.size(); ++i)
        codeIndex.insert(guidKey(project.Codes[i].Guid), i);
    for (Pending &p : pending) {
        TExchangeSource &s = p.source;
        const QString where = p.entry.isEmpty() ? s.Name : p.entry;
        if (!p.hasContent)
            s.Text = decodeSource(zip.Read(p.entry), path, p.entry);
        const qsizetype length = TCodePoints(s.Text).Count();
        for (const QString &g : p.wholeCodings)
            s.Selections.append({0, length, g});
        for (TExchangeSelection &sel : s.Selections) {
            if (sel.Start < 0 || sel.End < sel.Start || sel.End > length)
                throw EFileError(QStringLiteral("\"%1\": a selection (%2 to %3) lies outside its source \"%4\" "
                                                "of %5 characters")
                                     .arg(path).arg(sel.Start).arg(sel.End).arg(where).arg(length));
            auto it = codeIndex.constFind(guidKey(sel.CodeGuid));
            if (it == codeIndex.cend())
                throw EFileError(QStringLiteral("\"%1\": a selection in \"%2\" is coded with a code that is not "
                                                "in the codebook (%3)")
                                     .arg(path, where, sel.CodeGuid));
            sel.CodeGuid = project.Codes[*it].Guid;
        }
        project.Sources.append(std::move(s));
    }
    return project;
}

QList<TExchangeCode> ReadCodebookFile(const QString &path)
{
    const QByteArray bytes = ReadWholeFile(path);
    QList<TExchangeCode> codes;
    if (bytes.startsWith("PK")) {
        const TZipReader zip(bytes, path);
        Reader rd(projectQde(zip, path), path, QStringLiteral("project"));
        rd.root(QStringLiteral("Project"));
        while (rd.next()) {
            if (rd.startOf(u"CodeBook"))
                rd.codes(codes);
            else if (rd.r.isStartElement())
                rd.skip();
        }
        return codes;
    }
    Reader rd(bytes, path, QStringLiteral("codebook"));
    rd.root(QStringLiteral("CodeBook"));
    rd.codes(codes);
    return codes;
}
