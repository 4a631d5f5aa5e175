/*
 * Carries a change to a code through the documents on disk and the code list, with a way back.
 * PreviewChange reads each document, computes its rewrite and notes size, time and hash;
 * ApplyChange refuses if a document no longer matches those notes, rewrites all of them in memory,
 * and only then writes a restore point and replaces the files. UndoLastChange follows the newest
 * restore point's manifest and puts the kept copies back, provided the files still hold what the
 * change wrote. Both replace files through replaceAll, which stages every file before the first is
 * put in place.
 */
#include "recode/DocumentChanges.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <iconv.h>
#include <unistd.h>
#include <memory>
#include <optional>

#include "codelist/CodeListFile.h"
#include "formats/DocumentText.h"
#include "formats/ImportedDocument.h"
#include "formats/Rtf.h"
#include "formats/TextFile.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "study/Study.h"

namespace {

const QString ManifestName = QStringLiteral("manifest.txt");

// Tells a file that changed since it was read; SHA-1 is plenty for that and four
// times quicker than SHA-256, which restore points made before kept.
QByteArray hashOf(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1); }
// The same within one run of the program, between the preview and the change:
// Qt's hash of the bytes under two seeds.
QByteArray quickHashOf(const QByteArray &bytes)
{
    const size_t h[2] = {qHashBits(bytes.constData(), size_t(bytes.size()), 1),
                         qHashBits(bytes.constData(), size_t(bytes.size()), 2)};
    // The bytes are copied out of the local array. The value holds only within this run, so it
    // must not go into a manifest, where hashOf is used.
    return QByteArray(reinterpret_cast<const char *>(h), sizeof h);
}
QByteArray hexHashLike(const QByteArray &bytes, const QByteArray &stored)
{
    // The stored value's length tells which hash made it: 64 hex digits are the 32 bytes of
    // SHA-256, anything else is compared as SHA-1, which has 40. Older restore points can thus
    // still be undone.
    return stored.size() == 64 ? QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() : hashOf(bytes).toHex();
}

// why is the rest of a sentence that starts with the quoted path, such as "is missing.", so it
// needs its own verb and full stop.
[[noreturn]] void refuse(const QString &path, const QString &why)
{
    throw ECodeChangeError(QStringLiteral("\"%1\" %2").arg(QDir::toNativeSeparators(path), why));
}

// text in an iconv encoding; nullopt when a character does not fit.
std::optional<QByteArray> encodeAs(const QString &text, const QByteArray &codec)
{
    // Qt's encoder is several times quicker than iconv for the usual case.
    if (codec == "UTF-8") {
        // A lone surrogate has no UTF-8 form; toUtf8 would put a replacement character there
        // without telling.
        if (!QStringView(text).isValidUtf16())
            return std::nullopt;
        return text.toUtf8();
    }
    iconv_t cd = iconv_open(codec.constData(), "UTF-16LE");
    if (cd == iconv_t(-1))
        return std::nullopt;
    // Four bytes for each UTF-16 unit plus 16 spare. Should an encoding need more, iconv fails and
    // the text counts as one that does not fit.
    QByteArray out(text.size() * 4 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(reinterpret_cast<const char *>(text.utf16()));
    size_t inLeft = size_t(text.size()) * 2, outLeft = size_t(out.size());
    char *to = out.data();
    // The second call, with no input, writes the bytes that bring an encoding with shift states,
    // such as ISO-2022-JP, back to its initial state.
    const bool ok = iconv(cd, &in, &inLeft, &to, &outLeft) != size_t(-1) && iconv(cd, nullptr, nullptr, &to, &outLeft) != size_t(-1);
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.truncate(to - out.data());
    return out;
}

// A plain text file's text, and how to write it back the same way.
struct TPlainText {
    QString text;
    QByteArray mark, codec;
    QString problem;

    static TPlainText Read(const QByteArray &bytes)
    {
        TPlainText p;
        QString encoding;
        p.text = DecodeTextFile(bytes, &encoding);
        if (bytes.startsWith("\xFF\xFE"))
            p.mark = "\xFF\xFE";
        else if (bytes.startsWith("\xFE\xFF"))
            p.mark = "\xFE\xFF";
        else if (bytes.startsWith("\xEF\xBB\xBF"))
            p.mark = "\xEF\xBB\xBF";
        p.codec = encoding == QLatin1String("UTF-8 (BOM)") ? QByteArray("UTF-8") : encoding.toLatin1();
        // Only a text that comes back byte for byte is rewritten. Valid UTF-8 always
        // does, and checking that is quicker than encoding it again.
        const bool utf8 = p.codec == "UTF-8" && QByteArrayView(bytes).sliced(p.mark.size()).isValidUtf8();
        // Encode uses mark and codec, so both must be set by now. For valid UTF-8 the bytes
        // themselves take the place of the encoded text, and the comparison below succeeds without
        // encoding.
        const std::optional<QByteArray> again = utf8 ? std::optional<QByteArray>(bytes) : p.Encode(p.text);
        if (encoding.contains(QLatin1String("invalid")) || !again || *again != bytes)
            p.problem = QStringLiteral("cannot be written back as it was read (%1).").arg(encoding);
        return p;
    }
    std::optional<QByteArray> Encode(const QString &s) const
    {
        std::optional<QByteArray> body = encodeAs(s, codec);
        if (body)
            body->prepend(mark);
        return body;
    }
};

// A document read for a change: its text and what writes it back.
struct TLoaded {
    QString text;
    // plain is set for a text file and rich for an RTF one; an imported document has neither, only
    // its text and a problem.
    std::optional<TPlainText> plain;
    std::unique_ptr<QTextDocument> rich;
    QString problem;
};

TLoaded load(const QString &path, const QByteArray &bytes)
{
    TLoaded d;
    if (IsImportedDocumentPath(path)) {
        d.text = DocumentText(bytes, false);
        d.problem = QStringLiteral("is a %1 file, which is read but never written; save it as RTF first.")
                        .arg(QFileInfo(path).suffix().toUpper());
    } else if (IsPlainTextPath(path)) {
        d.plain = TPlainText::Read(bytes);
        d.text = d.plain->text;
        d.problem = d.plain->problem;
    } else {
        d.rich = std::make_unique<QTextDocument>();
        ReadRtf(bytes, *d.rich);
        d.text = RichDocumentText(*d.rich);
    }
    return d;
}

// Needs plain or rich, so an imported document must not get here: where it holds tags to change,
// its problem is in the preview and ApplyChange refuses on it first.
QByteArray rewritten(TLoaded &d, const TCodeRewrite &r, const QString &path)
{
    if (d.rich) {
        ApplyRewrite(*d.rich, r);
        return WriteRtf(*d.rich);
    }
    const std::optional<QByteArray> bytes = d.plain->Encode(r.Apply(d.text));
    if (!bytes)
        refuse(path, QStringLiteral("cannot hold the new tags in its encoding."));
    return *bytes;
}

// A file marked read-only is left alone, also by a user the system would let
// write it (root).
QString writeProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("is missing.");
    if (!(info.permissions() & QFileDevice::WriteOwner) || !info.isWritable())
        return QStringLiteral("is read-only.");
    // The folder counts as well, because a file is replaced by a new one renamed into place, which
    // changes the folder's entries.
    const QFileInfo folder(info.absolutePath());
    if (!(folder.permissions() & QFileDevice::WriteOwner) || !folder.isWritable())
        return QStringLiteral("lies in a folder that cannot be written.");
    return QString();
}

QByteArray readOrRefuse(const QString &path)
{
    try {
        return ReadWholeFile(path);
    } catch (const EPlatformError &e) {
        throw ECodeChangeError(e.message());
    }
}

// The restore point's copy of a file about to be replaced: a second name for the
// same bytes where the file system allows it (the replacement is a new file put
// in place by a rename, so the old one lives on under that name), else a copy.
void keepCopy(const QString &path, const QByteArray &bytes, const QString &copy)
{
    // Both names share one set of bytes, so writing a document in place instead of by a rename
    // would change the restore point too. Across file systems the link fails and the bytes are
    // written out.
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(copy).constData()) == 0)
        return;
    WriteWholeFile(copy, bytes);
}

// Puts every file in place or none: all are written beside their targets first.
void replaceAll(const std::vector<std::pair<QString, QByteArray>> &files)
{
    // One slot for each file, made beforehand, so the threads never share an element or resize the
    // vector.
    std::vector<std::unique_ptr<TStagedFile>> staged(files.size());
    try {
        OnThreads(int(files.size()), 0, [&](int i) {
            staged[size_t(i)] = std::make_unique<TStagedFile>(files[size_t(i)].first, files[size_t(i)].second);
        });
    } catch (const EPlatformError &e) {
        throw ECodeChangeError(e.message());
    }
    for (auto &s : staged)
        s->Commit();
}

QString quoted(const TTagInfo &t) { return QLatin1Char('"') + FromAnsi(t.Name) + QLatin1Char('"'); }

} // namespace

TCodeRewrite TCodeChange::Rewrite(const QString &path, const QString &text) const
{
    switch (What) {
    case Rename:
        return RenameTags(text, Code, Other);
    case Merge:
        return MergeCodes(text, Code, Other, Mode);
    case Split: {
        // A document in which nothing was chosen gets no edits. The key is the path as spelled by
        // the caller, so Chosen and the list of paths must spell it alike.
        const auto chosen = Chosen.find(path);
        if (chosen == Chosen.end())
            return {};
        return MoveSegments(text, Code, chosen->second, Other);
    }
    case Delete:
        return RemoveTags(text, Code);
    case Move:
        return {};
    }
    return {};
}

void ChangeCodeList(TCodeListFile &file, const TCodeChange &change, const TTagArray &tags)
{
    const QByteArray name = change.Code.Name;
    // Puts the direct children of the code under to; grandchildren follow through their own
    // parent. Parent names are compared without regard to case, and a child with no section is
    // passed over.
    const auto moveChildren = [&](const QByteArray &to) {
        for (const TTagInfo &t : tags)
            if (t.Parent.compare(name, Qt::CaseInsensitive) == 0 && file.HasSection(t.Name))
                file.SetValue(t.Name, "parent", to);
    };
    const auto setTags = [&](const QByteArray &section, const TTagInfo &t) {
        file.SetValue(section, "abbr", t.Abbr);
        file.SetValue(section, "begin", t.BeginTag);
        file.SetValue(section, "end", t.EndTag);
    };
    switch (change.What) {
    case TCodeChange::Rename:
        if (change.Other.Name != name) {
            moveChildren(change.Other.Name);
            file.RenameSection(name, change.Other.Name);
        }
        setTags(change.Other.Name, change.Other);
        break;
    case TCodeChange::Merge:
        moveChildren(change.Other.Name);
        file.RemoveSection(name);
        break;
    case TCodeChange::Split: {
        const int at = int(file.Sections().indexOf(name));
        // The new section goes right behind the code's own: with five sections and the code at 2,
        // the index is 3. If the code is last or not found, -1 is passed instead.
        file.AddSection(change.Other.Name, at < 0 || at + 1 >= file.Sections().size() ? -1 : at + 1);
        setTags(change.Other.Name, change.Other);
        file.SetValue(change.Other.Name, "color", change.Other.ColorHex);
        file.SetValue(change.Other.Name, "parent", change.Other.Parent);
        break;
    }
    case TCodeChange::Delete:
        // Deleting B where A holds B and B holds C puts C under A; if B was at the top, its parent
        // is empty and C moves to the top.
        moveChildren(change.Code.Parent);
        file.RemoveSection(name);
        break;
    case TCodeChange::Move:
        file.SetValue(name, "parent", change.Other.Parent);
        break;
    }
}

QString TCodeChange::Describe(int documents) const
{
    const QString in = QStringLiteral(" in %1 document%2").arg(documents).arg(documents == 1 ? "" : "s");
    switch (What) {
    case Rename:
        return QStringLiteral("rename %1 to %2").arg(quoted(Code), quoted(Other)) + in;
    case Merge:
        return QStringLiteral("merge %1 into %2 (%3)")
                   .arg(quoted(Code), quoted(Other), Mode == TMergeMode::Join ? "join" : "keep both") + in;
    case Split:
        return QStringLiteral("split %1: segments moved to %2").arg(quoted(Code), quoted(Other)) + in;
    case Delete:
        return QStringLiteral("delete %1").arg(quoted(Code)) + in;
    case Move:
        return Other.Parent.isEmpty() ? QStringLiteral("move %1 to the top").arg(quoted(Code))
                                      : QStringLiteral("move %1 under \"%2\"").arg(quoted(Code), FromAnsi(Other.Parent));
    }
    return QString();
}

QString RichDocumentText(const QTextDocument &doc)
{
    // toRawText gives one character for each position in the document, and the separators are
    // swapped one for one, so an index in this text is also a cursor position. ApplyRewrite relies
    // on that.
    QString text = doc.toRawText();
    for (QChar &c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    return text;
}

void ApplyRewrite(QTextDocument &doc, const TCodeRewrite &rewrite)
{
    QTextCursor c(&doc);
    c.beginEditBlock();
    // From the last edit to the first, so the positions of those still to come stay valid: with
    // edits at 5 and 20, a change of length at 20 does not move 5.
    for (auto e = rewrite.Edits.rbegin(); e != rewrite.Edits.rend(); ++e) {
        // charFormat gives the format of the character before the cursor, hence one past the tag's
        // start.
        c.setPosition(e->Start + 1);
        const QTextCharFormat format = c.charFormat(); // of the tag's first character
        c.setPosition(e->Start);
        c.setPosition(e->Start + e->Length, QTextCursor::KeepAnchor);
        c.insertText(e->Text, format);
    }
    c.endEditBlock();
}

std::vector<TDocumentPreview> PreviewChange(const TCodeChange &change, const QStringList &paths)
{
    std::vector<TDocumentPreview> out(size_t(paths.size()));
    // Each document on its own, on every core.
    OnThreads(int(paths.size()), 0, [&](int i) {
        const QString &path = paths[i];
        TDocumentPreview &p = out[size_t(i)];
        p.Path = path;
        try {
            const QFileInfo info(path);
            const QByteArray bytes = readOrRefuse(path);
            p.Size = bytes.size();
            p.Modified = info.lastModified();
            p.Hash = quickHashOf(bytes);
            const TLoaded d = load(path, bytes);
            const TCodeRewrite r = change.Rewrite(path, d.text);
            p.Tags = r.TagsChanged();
            p.Places = r.Places;
            // Contexts match the first entries of Places by index, up to PreviewPlaces; Places
            // itself is kept whole.
            for (size_t k = 0; k < r.Places.size() && k < size_t(PreviewPlaces); ++k)
                p.Contexts.push_back(SegmentContext(d.text, r.Places[k].Start, r.Places[k].Length));
            // Only a document that would change has to be writable; one without affected tags is
            // no obstacle.
            if (p.Tags > 0) {
                p.Problem = d.problem;
                if (p.Problem.isEmpty())
                    p.Problem = writeProblem(path);
            }
        } catch (const EPlatformError &e) {
            p.Problem = e.message();
        }
    });
    return out;
}

QString RestoreBase(const QString &folder) { return QDir(folder).filePath(QStringLiteral(".velmora-restore")); }

// preview must come from PreviewChange for the same change and the same run of the program,
// because the quick hashes are compared. Returns the restore point's folder.
QString ApplyChange(const TCodeChange &change, const std::vector<TDocumentPreview> &preview,
                    const std::vector<TExtraFile> &extra, const QString &restoreBase)
{
    // Every check before anything is written, each document on its own on every
    // core; the first refused in the list is the one told.
    std::vector<std::pair<QString, QByteArray>> previous(preview.size()), next(preview.size());
    OnThreads(int(preview.size()), 0, [&](int i) {
        const TDocumentPreview &p = preview[size_t(i)];
        if (p.Tags == 0)
            return;
        if (!p.Problem.isEmpty())
            refuse(p.Path, p.Problem);
        if (const QString why = writeProblem(p.Path); !why.isEmpty())
            refuse(p.Path, why);
        const QByteArray bytes = readOrRefuse(p.Path);
        // The size is compared first since it costs nothing, then the hash. The time must match
        // too, so a file saved again with the same content is refused as well.
        if (bytes.size() != p.Size || quickHashOf(bytes) != p.Hash || QFileInfo(p.Path).lastModified() != p.Modified)
            refuse(p.Path, QStringLiteral("changed on disk since the preview."));
        TLoaded d = load(p.Path, bytes);
        const TCodeRewrite r = change.Rewrite(p.Path, d.text);
        next[size_t(i)] = {p.Path, rewritten(d, r, p.Path)};
        previous[size_t(i)] = {p.Path, bytes};
    });
    const auto unchanged = [](const std::pair<QString, QByteArray> &f) { return f.first.isEmpty(); };
    // Both slots of a document are filled in the same task or stay empty, so the two lists lose
    // the same entries and an index keeps meaning the same file in both, which the manifest needs.
    previous.erase(std::remove_if(previous.begin(), previous.end(), unchanged), previous.end());
    next.erase(std::remove_if(next.begin(), next.end(), unchanged), next.end());
    // Extra files come with their new content ready. They must exist already, because writeProblem
    // refuses a missing one.
    for (const TExtraFile &f : extra) {
        if (const QString why = writeProblem(f.Path); !why.isEmpty())
            refuse(f.Path, why);
        previous.emplace_back(f.Path, readOrRefuse(f.Path));
        next.emplace_back(f.Path, f.Bytes);
    }

    // The restore point: the previous files and a manifest of where they go.
    QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzzZ"));
    QDir base(restoreBase);
    // A taken name gets ~2, then ~3; cutting at the tilde first keeps it from growing into ~2~3.
    for (int n = 2; base.exists(stamp); ++n)
        stamp = stamp.section(u'~', 0, 0) + QStringLiteral("~%1").arg(n);
    const QString point = base.filePath(stamp);
    if (!QDir().mkpath(point))
        refuse(point, QStringLiteral("cannot be made (the restore point)."));
    QByteArray manifest;
    try {
        std::vector<QByteArray> lines(previous.size());
        OnThreads(int(previous.size()), 0, [&](int i) {
            const auto &[path, bytes] = previous[size_t(i)];
            // The number keeps files of the same name from different folders apart, as in
            // 0-notes.rtf and 3-notes.rtf.
            const QString copy = QString::number(i) + QLatin1Char('-') + QFileInfo(path).fileName();
            keepCopy(path, bytes, QDir(point).filePath(copy));
            // Three fields split by tabs, as manifestOf expects. The hash is of the new content,
            // not of the copy, so that undo can tell whether the file was edited after the change.
            lines[size_t(i)] = copy.toUtf8() + '\t' + hashOf(next[size_t(i)].second).toHex() + '\t' + path.toUtf8() + '\n';
        });
        for (const QByteArray &line : lines)
            manifest += line;
        // Must come before replaceAll: LastRestorePoint passes over a folder without a manifest,
        // so a program stopped halfway would leave replaced files with no way back.
        WriteWholeFile(QDir(point).filePath(ManifestName), manifest);
        replaceAll(next);
    } catch (const EPlatformError &e) {
        QDir(point).removeRecursively();
        throw ECodeChangeError(e.message());
    }
    return point;
}

QString LastRestorePoint(const QString &base)
{
    const QStringList points = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Goes from the newest name back and takes the first folder that has a manifest; an empty
    // result means there is none.
    for (auto p = points.crbegin(); p != points.crend(); ++p)
        if (QFileInfo::exists(QDir(base).filePath(*p + QLatin1Char('/') + ManifestName)))
            return QDir(base).filePath(*p);
    return QString();
}

namespace {

// The manifest's lines: the copy's name, the hash of the file the change wrote, and
// where the copy goes back to.
std::vector<QList<QByteArray>> manifestOf(const QString &point)
{
    std::vector<QList<QByteArray>> entries;
    // The piece after the last line break is empty and has one field, so the test for three drops
    // it.
    for (const QByteArray &line : readOrRefuse(QDir(point).filePath(ManifestName)).split('\n'))
        if (QList<QByteArray> f = line.split('\t'); f.size() == 3)
            entries.push_back(std::move(f));
    return entries;
}

} // namespace

QStringList RestorePointFiles(const QString &point)
{
    QStringList paths;
    if (!point.isEmpty())
        for (const QList<QByteArray> &f : manifestOf(point))
            paths << QString::fromUtf8(f[2]);
    return paths;
}

QStringList UndoLastChange(const QString &base)
{
    const QString point = LastRestorePoint(base);
    if (point.isEmpty())
        throw ECodeChangeError(QStringLiteral("There is no change to codes to undo."));
    std::vector<std::pair<QString, QByteArray>> files;
    QStringList paths;
    // All files are checked and all copies read before one is replaced, so a refusal here leaves
    // every document as it was.
    for (const QList<QByteArray> &f : manifestOf(point)) {
        const QString path = QString::fromUtf8(f[2]);
        if (const QString why = writeProblem(path); !why.isEmpty())
            refuse(path, why);
        if (hexHashLike(readOrRefuse(path), f[1]) != f[1])
            refuse(path, QStringLiteral("changed since the change to codes; it is left as it is."));
        files.emplace_back(path, readOrRefuse(QDir(point).filePath(QString::fromUtf8(f[0]))));
        paths << path;
    }
    replaceAll(files);
    // Removed only once the files are back; the next undo then finds the change before this one.
    QDir(point).removeRecursively();
    return paths;
}

namespace {

QString describePlace(const TChangePlace &place)
{
    switch (place.What) {
    case TChangePlace::Renamed: return QStringLiteral("renamed");
    case TChangePlace::Joined: return QStringLiteral("joined");
    case TChangePlace::JoinedNested: return QStringLiteral("joined: they overlap or nest, so both cannot stay");
    case TChangePlace::Removed: return QStringLiteral("tags removed");
    case TChangePlace::StrayRemoved: return QStringLiteral("stray tag removed");
    case TChangePlace::Moved: return QStringLiteral("moved");
    }
    return QString();
}

} // namespace

TPreviewSummary SummarizePreview(const QString &openName, const TCodeRewrite *open, const QString &openText,
                                 const std::vector<TDocumentPreview> &files)
{
    TPreviewSummary sum;
    const auto place = [&](const TChangePlace &p, const TSegmentContext &c) {
        // All strings go in through one arg call, so a %2 in a document's text is not taken for a
        // placeholder. With Mark 4 and MarkLength 9, "see {a}hi{/a} now" is shown as "see
        // [{a}hi{/a}] now".
        sum.Details += QStringLiteral("    %1: %2[%3]%4\n")
                           .arg(describePlace(p), c.Text.left(c.Mark), c.Text.mid(c.Mark, c.MarkLength),
                                c.Text.mid(c.Mark + c.MarkLength));
    };
    if (open && !open->Empty()) {
        ++sum.Documents;
        sum.Tags += open->TagsChanged();
        sum.Details += QStringLiteral("%1 (open): %2 tags\n").arg(openName).arg(open->TagsChanged());
        for (size_t i = 0; i < open->Places.size() && i < size_t(PreviewPlaces); ++i)
            place(open->Places[i], SegmentContext(openText, open->Places[i].Start, open->Places[i].Length));
    }
    for (const TDocumentPreview &d : files) {
        // A document with a problem is listed even without tags, so that the problem is told.
        if (d.Tags == 0 && d.Problem.isEmpty())
            continue;
        ++sum.Documents;
        sum.Tags += d.Tags;
        sum.Details += QStringLiteral("%1: %2 tags\n").arg(QFileInfo(d.Path).fileName()).arg(d.Tags);
        for (size_t i = 0; i < d.Contexts.size(); ++i)
            place(d.Places[i], d.Contexts[i]);
        if (!d.Problem.isEmpty())
            sum.Problems << QStringLiteral("\"%1\" %2").arg(d.Path, d.Problem);
    }
    return sum;
}
