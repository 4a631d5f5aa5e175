/*
 * Turns a study's text into a TStudyFile and back, and carries its attributes into counted results
 * and spreadsheet tables. ParseStudy walks the text line by line with the current section as its
 * state, and StudyBytes writes the parts back with the attributes ahead of documents and speakers,
 * because the parser takes a value only for an attribute declared above it. Stored paths have a
 * meaning only together with FilePath: Absolute and Stored convert between the two forms, and
 * WriteStudy converts them all when the file moves. Documents are matched by cleaned absolute
 * path. The two Attach functions add to a TStudy whose Documents, and for speakers also Codes,
 * must be filled beforehand.
 */
#include "study/StudyFile.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QFileInfo>
#include <QStringDecoder>

#include "platform/Errors.h"
#include "formats/TextFile.h"
#include "speakers/Speakers.h"
#include "stats/Csv.h"
#include "stats/SpeakerStatistics.h"
#include "study/Attributes.h"
#include "study/Study.h"

const QString StudySuffix = QStringLiteral(".vstudy");
const QString StudyFilter = QStringLiteral("Studies(*.vstudy)|*.vstudy");

namespace {

const QString StudySection = QStringLiteral("study");
const QString LogSection = QStringLiteral("log");
// The prefixes end with a space, so "[documents]" or "[speakers]" is not taken for a document or
// speaker section but kept as an unknown one.
const QString AttributePrefix = QStringLiteral("attribute ");
const QString DocumentPrefix = QStringLiteral("document ");
const QString SpeakerPrefix = QStringLiteral("speaker ");
const QString OriginKey = QStringLiteral("origin");

// A value keeps to one line: a line break and the backslash are written as \n, \r
// and \\, so that a value typed with a break comes back as typed.
QString escaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

// Reverses escaped. A backslash before any other character is dropped and that character kept,
// which also covers the doubled backslash; a single backslash at the very end has nothing to join
// and stays.
QString unescaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            out += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
        } else {
            out += c;
        }
    }
    return out;
}

bool isComment(const QString &trimmed)
{
    return trimmed.startsWith(u'#') || trimmed.startsWith(u';');
}

// Splits "key = value"; false for a line without "=".
bool keyValue(const QString &line, QString &key, QString &value)
{
    // The first "=" splits the line, so a value may hold more of them: "site = a=b" gives the key
    // "site" and the value "a=b". A line that begins with "=" has no key and is refused.
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0)
        return false;
    key = line.left(eq).trimmed();
    // Trimming comes before unescaping, so a line break written as \n at the end of a value is
    // still two plain characters here and is not trimmed away.
    value = unescaped(line.mid(eq + 1).trimmed());
    return !key.isEmpty();
}

// The key is written as it is; only the value is escaped. Keys must therefore be free of "=", line
// breaks and backslashes, which AttributeNameProblem sees to for attributes added through
// AddAttribute.
QString line(const QString &key, const QString &value) { return key + QLatin1String(" = ") + escaped(value); }

QString fileError(const QString &path, const QString &why)
{
    // Both places are filled by one arg call, so a path that itself contains "%2" is not filled in
    // again with the reason.
    return QStringLiteral("\"%1\" cannot be opened as a study: %2").arg(QDir::toNativeSeparators(path), why);
}

} // namespace

// An attribute that is not set gives an empty string, the same as an empty value; SetValue stores
// no empty values, so the two need not be told apart.
QString TAttributeValues::Value(const QString &attribute) const
{
    for (const auto &[name, value] : Values)
        if (name == attribute)
            return value;
    return QString();
}

void TAttributeValues::SetValue(const QString &attribute, const QString &value)
{
    // Replaces in place, which keeps the order of the pairs and at most one pair for each
    // attribute. The loop returns right after removeAt, so the shifted indexes are not used.
    for (qsizetype i = 0; i < Values.size(); ++i)
        if (Values[i].first == attribute) {
            if (value.isEmpty())
                Values.removeAt(i);
            else
                Values[i].second = value;
            return;
        }
    if (!value.isEmpty())
        Values.append({attribute, value});
}

QString TStudyFile::Folder() const
{
    // A study not yet saved has no folder. Stored then gives absolute paths and Absolute returns
    // them cleaned, so the two still fit together until the first WriteStudy makes the paths
    // relative.
    if (FilePath.isEmpty())
        return QString();
    QString dir = QFileInfo(FilePath).absolutePath();
    // The folder of a file at the root already ends with "/", and a second one must not be added.
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString TStudyFile::Absolute(const QString &stored) const
{
    // Empty means "none" for a code list or an origin. Joined to the folder it would become the
    // folder's own path.
    if (stored.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(stored))
        return QDir::cleanPath(stored);
    return QDir::cleanPath(Folder() + stored);
}

QString TStudyFile::Stored(const QString &path) const
{
    if (path.isEmpty())
        return QString();
    const QString folder = Folder();
    if (folder.isEmpty())
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // With the study in /home/a/study/, the path /home/a/docs/x.rtf becomes "../docs/x.rtf". Where
    // no relative path exists, relativeFilePath returns the absolute one, which is passed on as it
    // is.
    const QString relative = QDir(folder).relativeFilePath(QFileInfo(path).absoluteFilePath());
    return QDir::isAbsolutePath(relative) ? relative : QDir::cleanPath(relative);
}

bool TStudyFile::IsOutside(const QString &stored)
{
    // The test is for ".." as a whole folder name: "../x.rtf" leads out, while a file named
    // "..x.rtf" lies inside. It looks at the beginning alone, where cleanPath puts any ".." that
    // is left.
    return QDir::isAbsolutePath(stored) || stored == QLatin1String("..") || stored.startsWith(QLatin1String("../"));
}

QStringList TStudyFile::DocumentPaths() const
{
    QStringList paths;
    paths.reserve(Documents.size());
    for (const TStudyDocument &d : Documents)
        paths.append(Absolute(d.Path));
    return paths;
}

int TStudyFile::IndexOf(const QString &path) const
{
    // Both sides are brought to the same cleaned form before they are compared, upper and lower
    // case being different. Each call goes through all the documents and builds their paths, so
    // code that looks up many should build a hash, as AttachStudyAttributes does.
    const QString wanted = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (qsizetype i = 0; i < Documents.size(); ++i)
        if (Absolute(Documents[i].Path) == wanted)
            return int(i);
    return -1;
}

bool TStudyFile::AddDocument(const QString &path, const QString &origin)
{
    if (IndexOf(path) >= 0)
        return false;
    TStudyDocument d;
    // Stored uses the present folder, so FilePath must be right before documents are added. An
    // empty origin stays empty.
    d.Path = Stored(path);
    d.Origin = Stored(origin);
    Documents.append(d);
    return true;
}

// Names are compared exactly: "Site" and "site" are two attributes. The index is also the
// attribute's rank in the file, and AttachSpeakerAttributes sorts by it.
int TStudyFile::AttributeIndex(const QString &name) const
{
    for (qsizetype i = 0; i < Attributes.size(); ++i)
        if (Attributes[i].Name == name)
            return int(i);
    return -1;
}

int TStudyFile::SpeakerIndex(const QString &name) const
{
    for (qsizetype i = 0; i < Speakers.size(); ++i)
        if (Speakers[i].Name == name)
            return int(i);
    return -1;
}

// The reference points into the Speakers list, so it must not be used after another speaker has
// been added, which may move the elements.
TStudySpeaker &TStudyFile::Speaker(const QString &name)
{
    if (const int i = SpeakerIndex(name); i >= 0)
        return Speakers[i];
    TStudySpeaker s;
    s.Name = name;
    Speakers.append(s);
    return Speakers.last();
}

bool TStudyFile::AddAttribute(const QString &name)
{
    if (!AttributeNameProblem(name).isEmpty() || AttributeIndex(name) >= 0)
        return false;
    Attributes.append({name, {}, {}});
    return true;
}

QString AttributeNameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("An attribute needs a name.");
    if (name != name.trimmed())
        return QStringLiteral("An attribute's name cannot begin or end with a space.");
    // A name is written unescaped in its section's header and as a key before "=". Any of these
    // characters would make it read back differently or break the line.
    if (name.contains(u'=') || name.contains(u'[') || name.contains(u']') || name.contains(u'\n') ||
        name.contains(u'\r') || name.contains(u'\\'))
        return QStringLiteral("An attribute's name cannot hold =, [, ], \\ or a line break.");
    // A document's line "#site = Leeds" would be read as a comment, and its value lost to the
    // attribute.
    if (isComment(name))
        return QStringLiteral("An attribute's name cannot begin with # or ;.");
    // In a document's section this key is tested before the attributes, so an attribute of that
    // name could not receive a value there.
    if (name == OriginKey)
        return QStringLiteral("\"origin\" names a document's source; choose another name.");
    return QString();
}

TStudyFile ParseStudy(const QByteArray &bytes, const QString &path, QStringList *problems)
{
    QStringList ignored;
    QStringList &said = problems ? *problems : ignored;
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    if (body.contains('\0'))
        throw EFileError(fileError(path, QStringLiteral("it holds a NUL byte, so it is not a study's text")));
    // The decoder does its work when the result is turned into a QString, so hasError can be asked
    // only after that line.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(body);
    if (utf8.hasError())
        throw EFileError(fileError(path, QStringLiteral("it is not UTF-8 text")));

    TStudyFile study;
    study.FilePath = QFileInfo(path).absoluteFilePath();
    enum { None, Study, Attribute, Document, Speaker, Log, Unknown } in = None;
    bool sawStudy = false;
    int format = 0;
    // Points into study.Speakers. It stays valid because a speaker is added only at a speaker's
    // header, which sets the pointer anew.
    TStudySpeaker *speaker = nullptr;
    const QStringList lines = text.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString raw = lines[n];
        // Files with CR LF line ends are read too; kept lines lose the CR here and are written
        // back with LF.
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        const QString t = raw.trimmed();
        const int lineNo = int(n + 1);
        // Tested before the section's state, so a header ends any section, an unknown one or the
        // log included. From "[document a.rtf]" the name is "document a.rtf" and the path "a.rtf";
        // "[document ]" has no path and falls through to the unknown sections.
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            const QString name = t.mid(1, t.size() - 2);
            if (name == StudySection) {
                in = Study;
                sawStudy = true;
            } else if (name == LogSection) {
                in = Log;
            } else if (name.startsWith(AttributePrefix) && !name.mid(AttributePrefix.size()).trimmed().isEmpty()) {
                const QString attribute = name.mid(AttributePrefix.size()).trimmed();
                if (study.AttributeIndex(attribute) >= 0) {
                    said << QStringLiteral("line %1: the attribute \"%2\" is declared twice; the values are joined")
                                .arg(lineNo)
                                .arg(attribute);
                } else {
                    study.Attributes.append({attribute, {}, {}});
                }
                in = Attribute;
            } else if (name.startsWith(DocumentPrefix) && !name.mid(DocumentPrefix.size()).trimmed().isEmpty()) {
                TStudyDocument d;
                d.Path = name.mid(DocumentPrefix.size()).trimmed();
                study.Documents.append(d);
                in = Document;
            } else if (name.startsWith(SpeakerPrefix) && !name.mid(SpeakerPrefix.size()).trimmed().isEmpty()) {
                // A speaker named twice: its values are joined.
                speaker = &study.Speaker(name.mid(SpeakerPrefix.size()).trimmed());
                in = Speaker;
            } else {
                // One string holds a whole unknown section: the header starts it and the following
                // lines are joined to it with line breaks.
                study.KeptSections.append(raw);
                in = Unknown;
            }
            continue;
        }
        // Any text ahead of the first section is kept, not just comments, and StudyBytes writes it
        // in place of its own first line. Blank lines are dropped.
        if (in == None) {
            if (!t.isEmpty())
                study.Header.append(raw);
            continue;
        }
        // Comes before the test for blank lines, so that blank lines inside an unknown section
        // survive.
        if (in == Unknown) {
            study.KeptSections.last() += u'\n' + raw;
            continue;
        }
        if (t.isEmpty())
            continue;
        // Log lines are stored raw, still escaped, and StudyBytes writes them out without escaping
        // them again.
        if (in == Log) {
            study.Log.append(raw);
            continue;
        }
        // The states None, Unknown and Log have left the loop's body by now, so the last branch
        // can only be a document.
        QStringList *kept = in == Study       ? &study.KeptStudy
                            : in == Attribute ? &study.Attributes.last().Kept
                            : in == Speaker   ? &speaker->Kept
                                              : &study.Documents.last().Kept;
        QString key, value;
        // Comments and lines that are no key and value are both kept; only the latter are
        // reported.
        if (isComment(t) || !keyValue(t, key, value)) {
            if (!isComment(t))
                said << QStringLiteral("line %1: \"%2\" is not a key = value line; it is kept as it is")
                            .arg(lineNo)
                            .arg(t);
            kept->append(raw);
            continue;
        }
        if (in == Study) {
            if (key == QLatin1String("format")) {
                // Without a format line, format stays 0 and passes the later comparison with
                // StudyFormat; a written 0, a negative number or a word is refused here.
                bool ok = false;
                format = value.toInt(&ok);
                if (!ok || format < 1)
                    throw EFileError(fileError(path, QStringLiteral("its format \"%1\" is not a number this version knows").arg(value)));
            } else if (key == QLatin1String("codelist")) {
                study.CodeList = value;
            } else {
                kept->append(raw);
            }
        } else if (in == Attribute) {
            if (key == QLatin1String("value")) {
                TStudyAttribute &a = study.Attributes[study.AttributeIndex(study.Attributes.last().Name)];
                if (!value.isEmpty() && !a.Values.contains(value))
                    a.Values.append(value);
            } else {
                kept->append(raw);
            }
        } else if (in == Speaker) {
            // The attribute must have been declared further up. Otherwise the line is kept raw and
            // written back, but Value does not find it.
            if (study.AttributeIndex(key) >= 0)
                speaker->SetValue(key, value);
            else
                kept->append(raw);
        } else {
            TStudyDocument &d = study.Documents.last();
            if (key == OriginKey)
                d.Origin = value;
            else if (study.AttributeIndex(key) >= 0)
                d.SetValue(key, value);
            else
                kept->append(raw);
        }
    }
    // Blank lines between sections are the writer's, not the section's.
    for (QString &section : study.KeptSections)
        while (section.endsWith(u'\n'))
            section.chop(1);
    // Checked after the loop, since the section may stand anywhere in the file.
    if (!sawStudy)
        throw EFileError(fileError(path, QStringLiteral("it has no [study] section")));
    if (format > StudyFormat)
        throw EFileError(fileError(path, QStringLiteral("it was written by a newer version of Velmora (format %1; "
                                                        "this version reads format %2 and older)")
                                             .arg(format)
                                             .arg(StudyFormat)));
    // A document named twice is one document: the first keeps its place. A set of
    // the paths seen, so that a study of thousands opens at once.
    QSet<QString> seen;
    // Indexes in rising order, removed from the back so that those still to come stay right. For
    // the documents a, b, a, b it holds 2 and 3: removing 2 first would move the last document to
    // 2 and leave 3 past the end. The messages therefore come last document first.
    QList<qsizetype> twice;
    for (qsizetype i = 0; i < study.Documents.size(); ++i)
        if (const QString absolute = study.Absolute(study.Documents[i].Path); seen.contains(absolute))
            twice.append(i);
        else
            seen.insert(absolute);
    for (qsizetype k = twice.size() - 1; k >= 0; --k) {
        said << QStringLiteral("the document \"%1\" is named twice; the second is left out")
                    .arg(study.Documents[twice[k]].Path);
        study.Documents.removeAt(twice[k]);
    }
    return study;
}

TStudyFile ReadStudy(const QString &path, QStringList *problems)
{
    // The path goes to the parser as well, to be named in errors and to become FilePath, from
    // which the relative paths are resolved.
    return ParseStudy(ReadWholeFile(path, qint64(64) << 20), path, problems);
}

void AddLogEntry(TStudyFile &study, const QDateTime &when, const QString &what)
{
    // The text is escaped along with the time, so a description with line breaks still takes one
    // log line.
    study.Log.append(line(QStringLiteral("change"), when.toString(Qt::ISODate) + u' ' + what));
}

QByteArray StudyBytes(const TStudyFile &study)
{
    // Each entry is a line, or several for a kept section, and an empty string makes the blank
    // line before a section.
    QStringList out;
    if (study.Header.isEmpty())
        out << QStringLiteral("# A Velmora study: its documents, code list and attributes. Paths are relative "
                              "to this file's folder.");
    else
        out << study.Header;
    // The format written is StudyFormat, whatever number was read.
    out << QStringLiteral("[study]") << line(QStringLiteral("format"), QString::number(StudyFormat));
    if (!study.CodeList.isEmpty())
        out << line(QStringLiteral("codelist"), study.CodeList);
    out << study.KeptStudy;
    for (const TStudyAttribute &a : study.Attributes) {
        out << QString() << QStringLiteral("[attribute %1]").arg(a.Name);
        for (const QString &v : a.Values)
            out << line(QStringLiteral("value"), v);
        out << a.Kept;
    }
    // Values in the order the attributes are declared, so that a change is one line.
    const auto values = [&](const TAttributeValues &of) {
        // Walks the declared attributes, not the stored pairs: a value whose attribute is no
        // longer in study.Attributes does not reach the file.
        for (const TStudyAttribute &a : study.Attributes) {
            const QString v = of.Value(a.Name);
            if (!v.isEmpty())
                out << line(a.Name, v);
        }
    };
    for (const TStudyDocument &d : study.Documents) {
        out << QString() << QStringLiteral("[document %1]").arg(d.Path);
        if (!d.Origin.isEmpty())
            out << line(OriginKey, d.Origin);
        values(d);
        out << d.Kept;
    }
    for (const TStudySpeaker &s : study.Speakers) {
        out << QString() << QStringLiteral("[speaker %1]").arg(s.Name);
        values(s);
        out << s.Kept;
    }
    for (const QString &s : study.KeptSections)
        out << QString() << s;
    if (!study.Log.isEmpty())
        out << QString() << QStringLiteral("[log]") << study.Log;
    return (out.join(u'\n') + u'\n').toUtf8();
}

void WriteStudy(TStudyFile &study, const QString &path)
{
    const QString target = QFileInfo(path).absoluteFilePath();
    // Also true for the first save, when FilePath is empty, and for a new name in the same folder,
    // where relative paths come out unchanged.
    if (target != study.FilePath) {
        // Rebase every stored path on the new folder.
        TStudyFile moved = study;
        // Must be set before the calls below: moved.Stored measures from the new folder while
        // study.Absolute still resolves from the old one. Saved from /a/ to /b/, the document
        // "x.rtf" goes through /a/x.rtf to "../a/x.rtf".
        moved.FilePath = target;
        moved.CodeList = moved.Stored(study.Absolute(study.CodeList));
        for (qsizetype i = 0; i < moved.Documents.size(); ++i) {
            moved.Documents[i].Path = moved.Stored(study.Absolute(study.Documents[i].Path));
            moved.Documents[i].Origin = moved.Stored(study.Absolute(study.Documents[i].Origin));
        }
        // The study is replaced only after the write has succeeded. If it throws, the caller's
        // study still has its old path and stored paths.
        WriteWholeFile(target, StudyBytes(moved));
        study = std::move(moved);
        return;
    }
    WriteWholeFile(target, StudyBytes(study));
}

TStudyCheck CheckStudy(const TStudyFile &study)
{
    TStudyCheck check;
    if (!study.CodeList.isEmpty()) {
        // isFile is false for a folder as well, so a path that leads to one counts as missing.
        check.CodeListMissing = !QFileInfo(study.Absolute(study.CodeList)).isFile();
        if (TStudyFile::IsOutside(study.CodeList))
            check.OutsideFolder << study.CodeList;
    }
    // Being missing and lying outside are tested separately, so one document can be in both lists.
    // Origins are not checked.
    for (const TStudyDocument &d : study.Documents) {
        if (!QFileInfo(study.Absolute(d.Path)).isFile())
            check.MissingDocuments << d.Path;
        if (TStudyFile::IsOutside(d.Path))
            check.OutsideFolder << d.Path;
    }
    return check;
}

QString DescribeCheck(const TStudyFile &study, const TStudyCheck &check)
{
    // Describes what makes Ok false. Paths outside the folder add nothing to the text.
    QStringList said;
    if (check.CodeListMissing)
        said << QStringLiteral("The code list \"%1\" is not there.").arg(QDir::toNativeSeparators(study.Absolute(study.CodeList)));
    if (!check.MissingDocuments.isEmpty()) {
        QStringList names;
        for (const QString &p : check.MissingDocuments)
            names << QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(study.Absolute(p)));
        if (names.size() == 1)
            said << QStringLiteral("This document is not there: %1.").arg(names.first());
        else
            said << QStringLiteral("These %1 documents are not there: %2.")
                        .arg(names.size())
                        .arg(names.join(QStringLiteral(", ")));
    }
    return said.join(u' ');
}

void AttachStudyAttributes(TStudy &counted, const TStudyFile &study)
{
    counted.AttributeNames.clear();
    for (const TStudyAttribute &a : study.Attributes)
        counted.AttributeNames << a.Name;
    counted.DocumentAttributes.clear();
    // Each document looked up once, not the whole list for each.
    QHash<QString, int> index;
    // Goes backwards because insert replaces an earlier entry: should two documents lead to the
    // same path, the first in the study wins, as in IndexOf.
    for (int i = int(study.Documents.size()) - 1; i >= 0; --i)
        index.insert(study.Absolute(study.Documents[i].Path), i);
    // Adds one row for each counted document, in the same order, with one value for each entry of
    // AttributeNames. A document that is not in the study gets a row of empty values, which keeps
    // the rows in step.
    for (const QString &path : counted.Documents) {
        const int i = index.value(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), -1);
        QStringList values;
        for (const TStudyAttribute &a : study.Attributes)
            values << (i < 0 ? QString() : study.Documents[i].Value(a.Name));
        counted.DocumentAttributes.append(values);
    }
}

void AttachSpeakerAttributes(TStudy &counted, const TStudyFile &study, const TTagArray &tags, const QString &pattern)
{
    counted.SpeakerAttributes.clear();
    if (study.Speakers.isEmpty() || study.Attributes.isEmpty())
        return;
    // Every row gets this many counters, all starting at zero.
    const int codes = int(counted.Codes.size());
    // Rows by attribute, the declared values first, the others as they come, the
    // speakers without a value last.
    QHash<QString, int> rowOf; // attribute + '\n' + value
    const auto rowFor = [&](const QString &attribute, const QString &value) -> TStudy::TSpeakerAttributeCount & {
        // The line break keeps the two parts apart: without it "ab" with "c" and "a" with "bc"
        // would share a row. An attribute's name cannot hold one, so the first break is the
        // border.
        const QString key = attribute + u'\n' + value;
        auto it = rowOf.find(key);
        if (it == rowOf.end()) {
            it = rowOf.insert(key, int(counted.SpeakerAttributes.size()));
            counted.SpeakerAttributes.append({attribute, value, QList<int>(codes), QList<qint64>(codes)});
        }
        // The reference is good until the next call of rowFor, which may append and move the rows.
        return counted.SpeakerAttributes[*it];
    };
    // Made before any counting, so a declared value that no speaker has still appears, with zeros.
    for (const TStudyAttribute &a : study.Attributes)
        for (const QString &v : a.Values)
            rowFor(a.Name, v);
    // One document at a time: only one text is held at once.
    for (const QString &path : counted.Documents) {
        const QString text = ReadDocumentTexts({path}, 1).value(0);
        TSpeakerTurns turns(pattern);
        turns.Scan(text);
        const QList<TSpeakerCounts> bySpeaker = CountBySpeaker(tags, text, turns);
        // Entry c of the result is added to code c of counted, so tags must be in the same order
        // as counted.Codes. The second bound guards against a shorter result.
        for (int c = 0; c < codes && c < bySpeaker.size(); ++c)
            for (const TSpeakerCount &sc : bySpeaker[c]) {
                if (sc.Speaker.isEmpty())
                    continue; // before the first label: nobody's
                // A speaker in the text but not in the study gives -1 and is counted in the row
                // with the empty value.
                const int i = study.SpeakerIndex(sc.Speaker);
                for (const TStudyAttribute &a : study.Attributes) {
                    // A speaker's counts go once to each attribute. If Anna has 3 segments of a
                    // code, the site Leeds and no role, 3 is added to Leeds under site and 3 to
                    // the empty value under role. Totals make sense within one attribute, not
                    // across them.
                    TStudy::TSpeakerAttributeCount &r = rowFor(a.Name, i < 0 ? QString() : study.Speakers[i].Value(a.Name));
                    r.Segments[c] += sc.Segments;
                    r.Characters[c] += sc.Characters;
                }
            }
    }
    // Within each attribute, the speakers without a value come last.
    std::stable_sort(counted.SpeakerAttributes.begin(), counted.SpeakerAttributes.end(),
                     [&](const TStudy::TSpeakerAttributeCount &x, const TStudy::TSpeakerAttributeCount &y) {
                         // Attributes follow the study's order, and within one only the empty
                         // value is moved. The sort is stable, so the other values stay in the
                         // order their rows were made. It has to come after the counting, since
                         // the indexes in rowOf no longer hold afterwards.
                         const int ax = study.AttributeIndex(x.Attribute), ay = study.AttributeIndex(y.Attribute);
                         return ax != ay ? ax < ay : (!x.Value.isEmpty() && y.Value.isEmpty());
                     });
}

int ImportAttributes(TStudyFile &study, const TAttributeTable &table, QStringList *problems)
{
    QList<int> columns; // the study's attribute of each column, -1 where none can be
    for (const QString &name : table.Names) {
        const QString name1 = name.trimmed();
        // AddAttribute is tried only for a name the study lacks, so a refusal means the name
        // itself is not allowed, and AttributeNameProblem has the reason.
        if (study.AttributeIndex(name1) < 0 && !study.AddAttribute(name1)) {
            if (problems)
                *problems << QStringLiteral("\"%1\": %2").arg(name, AttributeNameProblem(name1));
            // The -1 holds the column's place, so that columns[c] still belongs to the table's
            // column c.
            columns.append(-1);
            continue;
        }
        columns.append(study.AttributeIndex(name1));
    }
    // One entry for each document, in the order of DocumentPaths: the table's row for it, negative
    // when there is none.
    const QList<int> rows = TableRows(table, study.DocumentPaths());
    int given = 0;
    for (qsizetype d = 0; d < study.Documents.size(); ++d) {
        if (rows[d] < 0)
            continue;
        ++given;
        const QStringList &row = table.Rows[rows[d]];
        for (qsizetype c = 0; c < columns.size(); ++c) {
            // Cell 0 of a row is the document, so attribute c is in cell c + 1. Rows may be
            // shorter than the header. An empty cell leaves the document's present value alone
            // rather than removing it.
            if (columns[c] < 0 || c + 1 >= row.size() || row[c + 1].isEmpty())
                continue;
            TStudyAttribute &a = study.Attributes[columns[c]];
            study.Documents[d].SetValue(a.Name, row[c + 1]);
            // A value new to the attribute joins those offered, after the existing ones.
            if (!a.Values.contains(row[c + 1]))
                a.Values.append(row[c + 1]);
        }
    }
    return given;
}

TAttributeTable AttributesOf(const TStudyFile &study)
{
    TAttributeTable table;
    for (const TStudyAttribute &a : study.Attributes)
        table.Names << a.Name;
    for (const TStudyDocument &d : study.Documents) {
        // The same layout as ImportAttributes reads: the document first, then one cell for each
        // name. A value that is not set becomes an empty cell, so importing the table again does
        // not change it.
        QStringList row{d.Path};
        for (const TStudyAttribute &a : study.Attributes)
            row << d.Value(a.Name);
        table.Rows << row;
    }
    return table;
}

QByteArray AttributeTableCsv(const TAttributeTable &table)
{
    QString out;
    // The extra first heading stands over the document column, which table.Names leaves out.
    AppendCsvRow(out, QStringList{QStringLiteral("Document")} + table.Names);
    for (const QStringList &row : table.Rows)
        AppendCsvRow(out, row);
    return CsvBytes(out);
}
