#include "exchange/Exchange.h"

#include "speakers/Speakers.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include "exchange/CodedText.h"
#include "platform/CodePage.h"
#include "formats/DocumentText.h"
#include "platform/Errors.h"
#include "platform/Strings.h"
#include "platform/Memos.h"
#include "formats/Rtf.h"
#include "formats/TextFile.h"

#include <QTextDocument>

namespace {

// The marks a memo rides along as through the tags' insertion and removal: four
// private-use characters in a row that text does not hold (converted Chinese text
// may hold some), the memo's number between them.
char16_t markBase(const QString &text)
{
    constexpr char16_t first = 0xE000, last = 0xF8FF;
    std::vector<bool> used(last - first + 1);
    for (QChar c : text)
        if (c.unicode() >= first && c.unicode() <= last)
            used[c.unicode() - first] = true;
    for (char16_t b = first; b + 3 <= last; ++b)
        if (!used[b - first] && !used[b - first + 1] && !used[b - first + 2] && !used[b - first + 3])
            return b;
    throw EFileError(QStringLiteral("The document's memos cannot be carried: its text uses every private-use character"));
}

TTagPair memoMarks(char16_t base, qsizetype i)
{
    const QString n = QString::number(i);
    return {QChar(base) + n + QChar(base + 1), QChar(base + 2) + n + QChar(base + 3)};
}

} // namespace

TExchangeSource SourceFromDocument(const QString &name, const QString &coded, const TCodebookOfList &codes,
                                   int *unpaired, const QList<TDocumentMemo> &memos)
{
    // Memos ride along as tags of their own, marks of private-use characters that no
    // transcript holds, so they come out of the tags' removal at their places in the
    // plain text.
    QList<TTagPair> tags = codes.Tags;
    QString text = coded;
    if (!memos.isEmpty()) {
        QList<TSpan> spans;
        QList<TTagPair> marks;
        const char16_t base = markBase(coded);
        // A mark inside a tag would split it, and the tag would stay as text: a memo
        // edge there moves out of it, a start after the tag, an end before it.
        const QList<TTagPlace> places = FindTags(coded, tags);
        auto around = [&](qsizetype p) -> const TTagPlace * {
            auto it = std::upper_bound(places.begin(), places.end(), p,
                                       [](qsizetype q, const TTagPlace &t) { return q < t.Start; });
            if (it == places.begin())
                return nullptr;
            --it;
            return p > it->Start && p < it->Start + it->Length ? &*it : nullptr;
        };
        for (qsizetype i = 0; i < memos.size(); ++i) {
            marks.append(memoMarks(base, i));
            qsizetype start = memos[i].Start, end = memos[i].Start + memos[i].Length;
            if (const TTagPlace *t = around(start))
                start = t->Start + t->Length;
            if (const TTagPlace *t = around(end))
                end = t->Start;
            spans.append({int(i), start, std::max(start, end)});
        }
        text = InsertTags(coded, spans, marks);
        tags += marks;
    }
    const TPlainText plain = StripTags(text, tags);
    if (unpaired)
        *unpaired += plain.Unpaired;
    TExchangeSource s;
    s.Guid = NewGuid();
    s.Name = name;
    s.Text = plain.Text;
    const TCodePoints points(plain.Text);
    for (const TSpan &span : plain.Spans) {
        if (span.Code < codes.Tags.size())
            s.Selections.append({points.FromUnits(span.Start), points.FromUnits(span.End), codes.Codes[span.Code].Guid});
        else
            s.Memos.append({points.FromUnits(span.Start), points.FromUnits(span.End),
                            memos[span.Code - codes.Tags.size()].Text});
    }
    for (const TTurn &t : FindTurns(plain.Text))
        if (t.End > t.TextStart)
            s.Turns.append({points.FromUnits(t.TextStart), points.FromUnits(t.End), t.Speaker});
    return s;
}

// The source's selections as spans of its text (UTF-16 units), code i for project.Codes[i].
static QList<TSpan> codeSpans(const TExchangeSource &source, const TExchangeProject &project,
                              const TCodePoints &points)
{
    QHash<QString, int> codeOf;
    for (int i = 0; i < project.Codes.size(); ++i)
        codeOf.insert(project.Codes[i].Guid, i);
    QList<TSpan> spans;
    for (const TExchangeSelection &sel : source.Selections)
        spans.append({codeOf.value(sel.CodeGuid), points.ToUnits(sel.Start), points.ToUnits(sel.End)});
    return spans;
}

QString CodedDocument(const TExchangeSource &source, const TExchangeProject &project,
                      const QList<TCodeListEntry> &entries)
{
    return InsertTags(source.Text, codeSpans(source, project, TCodePoints(source.Text)), TagPairs(entries));
}

QString SourceName(const QString &path)
{
    const QString file = QFileInfo(path).fileName();
    const qsizetype dot = file.lastIndexOf('.');
    return dot > 0 ? file.left(dot) : file;
}

namespace {

// The memos a project gives one source: notes and descriptions on its selections,
// and (joined) those on the source itself.
struct TSourceMemos {
    QList<TExchangeMemo> OnText;
    QString OnDocument;
    bool Empty() const { return OnText.isEmpty() && OnDocument.isEmpty(); }
};

// A note or description of a source or its selections, with some text, becomes a memo.
bool becomesMemo(const TExchangeNote &n)
{
    return n.Code.isEmpty() && !n.Source.isEmpty() && !TrimText(n.Text).isEmpty();
}

TSourceMemos memosOf(const TExchangeProject &project, const TExchangeSource &s)
{
    TSourceMemos m;
    for (const TExchangeNote &n : project.Notes) {
        if (n.Source != s.Name || !becomesMemo(n))
            continue;
        if (n.Start >= 0 && n.End > n.Start)
            m.OnText.append({n.Start, n.End, n.Text});
        else
            m.OnDocument += (m.OnDocument.isEmpty() ? QString() : QStringLiteral("\n\n")) + n.Text;
    }
    return m;
}

// The coded document as RTF with its memos, the form Save writes when a document
// has memos.
QByteArray codedRtf(const TExchangeSource &source, const TExchangeProject &project,
                    const QList<TCodeListEntry> &entries, const TSourceMemos &memos)
{
    const TCodePoints points(source.Text);
    QList<TSpan> spans = codeSpans(source, project, points);
    QList<TTagPair> tags = TagPairs(entries);
    const int first = int(tags.size());
    const char16_t base = markBase(source.Text);
    for (qsizetype i = 0; i < memos.OnText.size(); ++i) {
        tags.append(memoMarks(base, i));
        spans.append({first + int(i), points.ToUnits(memos.OnText[i].Start), points.ToUnits(memos.OnText[i].End)});
    }
    const QString marked = InsertTags(source.Text, spans, tags);
    // The marks out again, their places noted in the document's positions (a line
    // break one position, as the document counts it).
    QString text;
    text.reserve(marked.size());
    std::vector<int> from(size_t(memos.OnText.size()), -1), to(size_t(memos.OnText.size()), -1);
    int position = 0;
    for (qsizetype i = 0; i < marked.size(); ++i) {
        const QChar c = marked[i];
        if (c.unicode() == base || c.unicode() == base + 2) {
            const qsizetype close = marked.indexOf(QChar(c.unicode() + 1), i);
            const qsizetype n = close < 0 ? -1 : marked.mid(i + 1, close - i - 1).toLongLong();
            if (n >= 0 && n < memos.OnText.size()) {
                (c.unicode() == base ? from : to)[size_t(n)] = position;
                i = close;
                continue;
            }
        }
        if (c == QLatin1Char('\r') && i + 1 < marked.size() && marked[i + 1] == QLatin1Char('\n'))
            continue;
        text += (c == QLatin1Char('\r')) ? QChar(QLatin1Char('\n')) : c;
        ++position;
    }
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setPlainText(text);
    for (qsizetype i = 0; i < memos.OnText.size(); ++i)
        if (from[size_t(i)] >= 0 && to[size_t(i)] > from[size_t(i)])
            AddMemo(doc, from[size_t(i)], to[size_t(i)], memos.OnText[i].Text);
    if (!memos.OnDocument.isEmpty())
        SetDocumentMemo(doc, memos.OnDocument);
    return WriteRtf(doc);
}

} // namespace

TDocument ReadExportDocument(const QString &path)
{
    TDocumentMemos memos;
    TDocument document{SourceName(path), ReadDocumentText(path, nullptr, &memos)};
    for (const TImportedComment &c : memos.OnText)
        document.Memos.append({c.start, c.length, c.text});
    document.Memo = memos.OnDocument;
    return document;
}

TExported ExportProject(const QString &path, const QList<TDocument> &documents, const TTagArray &tags)
{
    TExchangeProject project;
    project.Name = SourceName(path);
    const TCodebookOfList codes = CodebookFromCodeList(tags);
    project.Codes = codes.Codes;
    TExported out;
    for (const TDocument &d : documents) {
        project.Sources.append(SourceFromDocument(d.Name, d.Text, codes, &out.Unpaired, d.Memos));
        project.Sources.last().Description = d.Memo;
        project.Sources.last().Values = d.Values;
        for (const TExchangeValue &v : d.Values)
            if (!project.Variables.contains(v.Variable))
                project.Variables << v.Variable;
        out.Memos += int(d.Memos.size()) + (d.Memo.isEmpty() ? 0 : 1);
        out.Segments += int(project.Sources.last().Selections.size());
        if (project.Sources.last().Selections.isEmpty())
            out.Uncoded << d.Name;
    }
    WriteProjectFile(path, project);
    return out;
}

namespace {

// A source name as part of a file name: no folder separators or characters that
// some file systems refuse.
QString fileSafe(const QString &name)
{
    QString out;
    for (QChar c : name)
        out += (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(c)) ? QChar('_') : c;
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("source") : out;
}

constexpr qsizetype CodeListRoom = 16384;

[[noreturn]] void tooManyNames(const QString &from, qsizetype codes, qsizetype bytes, bool atLeast)
{
    throw EFileError(QStringLiteral("\"%1\": the names of its %2 codes take %3%4 bytes, more than the %5 a "
                                    "code list can hold, so some codes would be lost")
                         .arg(from, QString::number(codes), atLeast ? QStringLiteral("at least ") : QString(),
                              QString::number(bytes), QString::number(CodeListRoom)));
}

// Before the codes are named: their names as they stand, which naming only makes
// longer, must fit already.
void checkRoom(const QList<TExchangeCode> &codes, const QString &from)
{
    qsizetype bytes = 1;
    for (const TExchangeCode &c : codes)
        bytes += std::max<qsizetype>(ToAnsi(TrimText(c.Name)).size(), 1) + 1;
    if (bytes > CodeListRoom)
        tooManyNames(from, codes.size(), bytes, true);
}

// The code list of a codebook, only when Code List can see every code: it reads the
// section names through a buffer of 16384 bytes.
QByteArray codeListBytes(const QList<TCodeListEntry> &entries, const QString &from)
{
    qsizetype bytes = 1;
    for (const TCodeListEntry &e : entries)
        bytes += ToAnsi(e.Name).size() + 1;
    if (bytes > CodeListRoom)
        tooManyNames(from, entries.size(), bytes, false);
    return CodeListIni(entries);
}

// name cut to at most bytes in UTF-8, never inside a character.
QString shortened(const QString &name, qsizetype bytes)
{
    QString out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype len = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate() ? 2 : 1;
        const qsizetype size = name.mid(i, len).toUtf8().size();
        if (used + size > bytes)
            break;
        out += name.mid(i, len);
        used += size;
        i += len;
    }
    return out.trimmed();
}

QString withoutTxt(const QString &path)
{
    return path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? path.chopped(4) : path;
}

// A source's name without the suffix of the file it came from ("interview1.txt"),
// so that the document's own extension is the only one its name ends in. Other
// dots ("Dr. Smith") stay.
QString withoutDocumentSuffix(const QString &name)
{
    static const QStringList suffixes = {".txt", ".rtf", ".docx", ".doc", ".odt", ".pdf"};
    for (const QString &s : suffixes)
        if (name.size() > s.size() && name.endsWith(s, Qt::CaseInsensitive))
            return name.chopped(s.size());
    return name;
}

[[noreturn]] void inTheWay(const QString &file)
{
    throw EFileError(QStringLiteral("\"%1\" already exists and would be replaced: choose another name, "
                                    "or move that file away first")
                         .arg(QDir::toNativeSeparators(file)));
}

// An import's files, written into a hidden folder beside them and moved into place
// together at the end; until then, and whatever ends the import early, nothing of
// it is where the user looks. Only replaceable may be replaced: it is written last,
// through WriteWholeFile, so it keeps its permissions and a link stays a link.
class TStagedFiles {
public:
    TStagedFiles(const QString &folder, const QString &replaceable)
        : dir(QDir(folder).filePath(QStringLiteral(".velmora-import-XXXXXX"))), replaceable(replaceable)
    {
        if (!dir.isValid())
            throw EFileError(QStringLiteral("Cannot create a folder in \"%1\". %2")
                                 .arg(QDir::toNativeSeparators(folder), dir.errorString()));
    }
    void Write(const QString &target, const QByteArray &bytes)
    {
        if (target == replaceable) {
            last = bytes;
            return;
        }
        const QString staged = dir.filePath(QString::number(files.size()));
        WriteWholeFile(staged, bytes);
        files.append({staged, target});
    }
    void Commit()
    {
        QStringList moved;
        try {
            for (const auto &[staged, target] : files) {
                moveNew(staged, target);
                moved << target;
            }
            if (!replaceable.isEmpty() && !last.isNull())
                WriteWholeFile(replaceable, last);
        } catch (...) {
            for (const QString &m : moved)
                QFile::remove(m);
            throw;
        }
    }

private:
    // Moves staged to target, which must not exist: a file that turned up there
    // meanwhile is someone's work.
    static void moveNew(const QString &staged, const QString &target)
    {
        const QByteArray from = QFile::encodeName(staged), to = QFile::encodeName(target);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return;
        int error = errno;
        if (error == EINVAL || error == ENOSYS) {
            // A file system that cannot refuse by itself.
            if (QFileInfo::exists(target))
                inTheWay(target);
            if (::rename(from.constData(), to.constData()) == 0)
                return;
            error = errno;
        }
        if (error == EEXIST)
            inTheWay(target);
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2")
                             .arg(target, QString::fromLocal8Bit(std::strerror(error))));
    }

    QTemporaryDir dir;
    QString replaceable;
    QByteArray last;
    QList<QPair<QString, QString>> files; // staged, target
};


// Where notes of one kind belong, counted: "2 on the source "a", 1 on the project".
QString whereNotes(const QList<TExchangeNote> &notes)
{
    QStringList order;
    QHash<QString, int> counts;
    for (const TExchangeNote &n : notes) {
        QString at = !n.Code.isEmpty() ? QStringLiteral("on the code \"%1\"").arg(n.Code)
                     : n.Source.isEmpty() ? QStringLiteral("on the project")
                     : n.Start >= 0       ? QStringLiteral("on selections in \"%1\"").arg(n.Source)
                                          : QStringLiteral("on the source \"%1\"").arg(n.Source);
        if (!counts.contains(at))
            order << at;
        ++counts[at];
    }
    QStringList parts;
    for (const QString &at : order)
        parts << QStringLiteral("%1 %2").arg(counts[at]).arg(at);
    return parts.join(QStringLiteral(", "));
}

// The closing report's sentences on notes, descriptions and users that no document
// holds; those on an imported source came in as its memos and are not listed.
QStringList notesNotices(const TExchangeProject &project)
{
    QSet<QString> imported;
    for (const TExchangeSource &s : project.Sources)
        imported.insert(s.Name);
    QList<TExchangeNote> memos, selections, others;
    for (const TExchangeNote &n : project.Notes) {
        if (becomesMemo(n) && imported.contains(n.Source))
            continue;
        (!n.Description ? memos : n.Start >= 0 ? selections : others).append(n);
    }
    const QStringList &users = project.Users;
    QStringList out;
    if (!memos.isEmpty())
        out << QStringLiteral("%1 not taken (%2).").arg(CountOf(memos.size(), "note", "notes"), whereNotes(memos));
    if (!selections.isEmpty())
        out << QStringLiteral("%1 not taken (%2).")
                   .arg(CountOf(selections.size(), "selection description", "selection descriptions"),
                        whereNotes(selections));
    if (!others.isEmpty())
        out << QStringLiteral("%1 not taken (%2).")
                   .arg(CountOf(others.size(), "description", "descriptions"), whereNotes(others));
    if (!users.isEmpty())
        out << QStringLiteral("%1 not taken (%2).")
                   .arg(CountOf(users.size(), "user", "users"), users.join(QStringLiteral(", ")));
    return out;
}

} // namespace

TImported ImportProjectDocuments(const QString &projectPath, const QString &chosen, const TTagArray &known,
                                 const std::function<void(int, int)> &progress)
{
    TExchangeProject project = ReadProjectFile(projectPath);
    checkRoom(project.Codes, projectPath);
    const QList<TCodeListEntry> entries = CodeListFromCodebook(project.Codes, known);
    const QByteArray codeList = codeListBytes(entries, projectPath);
    if (project.Sources.isEmpty()) {
        QString why = QStringLiteral("\"%1\" holds no plain-text source to import").arg(projectPath);
        if (!project.Skipped.isEmpty())
            why += QStringLiteral(" (only: %1)").arg(project.Skipped.join(QStringLiteral(", ")));
        throw EFileError(why);
    }
    const QString stem = withoutTxt(chosen);
    const QString ini = stem + QStringLiteral(".ini");
    const int total = int(project.Sources.size());
    QStringList files;
    QSet<QString> used;
    QList<TSourceMemos> memos;
    for (const TExchangeSource &s : project.Sources) {
        memos.append(memosOf(project, s));
        // A document with memos is written as RTF, which keeps them.
        const QString ext = memos.last().Empty() ? QStringLiteral(".txt") : QStringLiteral(".rtf");
        QString file = total > 1 || ext == QLatin1String(".txt") ? chosen : stem + ext;
        if (total > 1) {
            // A file name takes 255 bytes: room is left for " (n).txt".
            const qsizetype room = 255 - QFileInfo(stem).fileName().toUtf8().size() - 3 - 12;
            const QString base =
                stem + QStringLiteral(" - ") + shortened(fileSafe(withoutDocumentSuffix(s.Name)), std::max<qsizetype>(room, 16));
            file = base + ext;
            for (int n = 2; used.contains(file.toLower()); ++n)
                file = QStringLiteral("%1 (%2)%3").arg(base, QString::number(n), ext);
        }
        used.insert(file.toLower());
        files << file;
    }
    // The user agreed to replace the chosen file only; a file named after it may be
    // someone's work, so nothing is written while one is in the way.
    for (const QString &f : files + QStringList{ini})
        if (f != chosen && QFileInfo::exists(f))
            inTheWay(f);
    TStagedFiles staged(QFileInfo(chosen).absolutePath(), chosen);
    staged.Write(ini, codeList);
    TImported out;
    out.Skipped = project.Skipped;
    out.Notices = project.Notices;
    for (int i = 0; i < total; ++i) {
        TExchangeSource &s = project.Sources[i];
        // A document ends at its first NUL; one character for another keeps every position.
        if (const qsizetype nuls = s.Text.count(QChar(0)); nuls > 0) {
            s.Text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
            out.Notices << QStringLiteral("%1 in \"%2\" became %3, since a document ends at a NUL.")
                               .arg(CountOf(nuls, "NUL character", "NUL characters"), s.Name,
                                    QString(QChar(QChar::ReplacementCharacter)));
        }
        // The form Save writes (Unicode text, or RTF for memos), so the document opens as it was.
        if (memos[i].Empty())
            staged.Write(files[i], EncodeUnicodeLines(SplitLines(CodedDocument(s, project, entries))));
        else
            staged.Write(files[i], codedRtf(s, project, entries, memos[i]));
        out.Segments += int(s.Selections.size());
        out.Values.append(s.Values);
        if (progress)
            progress(i + 1, total);
    }
    staged.Commit();
    out.Files = files;
    out.Files << ini;
    out.Notes = project.Notes;
    out.Users = project.Users;
    out.Variables = project.Variables;
    out.Notices << notesNotices(project);
    return out;
}

int ImportCodebook(const QString &codebookPath, const QString &iniPath)
{
    const QList<TExchangeCode> codes = ReadCodebookFile(codebookPath);
    checkRoom(codes, codebookPath);
    WriteWholeFile(iniPath, codeListBytes(CodeListFromCodebook(codes), codebookPath));
    return int(codes.size());
}
