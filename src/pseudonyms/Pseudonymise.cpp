/*
 * Replaces the originals of a key by their pseudonyms in documents, memos, attribute values and a
 * code list, in two stages. Planning reads the files, works out their new bytes in memory and
 * records the place of each replacement, along with refusals where a name runs across a tag.
 * Writing then stops on a refusal, or else puts the planned bytes through temporary files into a
 * folder of copies or over the sources, after saving a restore point that can be played back. A
 * plan keeps bytes made when it was planned, so later edits to the sources are not in them.
 */
#include "pseudonyms/Pseudonymise.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "formats/DocumentText.h"
#include "formats/Rtf.h"
#include "formats/TextFile.h"
#include "platform/Strings.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/Memos.h"
#include "pseudonyms/Matcher.h"
#include "stats/Csv.h"
#include "stats/Statistics.h"
#include "study/Agreement.h"
#include "study/Study.h"
#include "study/StudyFile.h"

namespace {

constexpr int ContextChars = 30;

bool IsBreak(QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; }

// Line and column (from 1) of positions in a text; CR LF is one break. The line
// starts are found once, so that many places cost a search each, not a walk.
class TLines {
public:
    // Keeps a reference, so the text must outlive the object and stay unchanged once At has been
    // called.
    explicit TLines(const QString &t) : text(t) {}
    std::pair<int, int> At(int position)
    {
        // The table is built at the first question, so a text without matches costs no walk. The 0
        // put in first makes it non-empty even for an empty text.
        if (starts.empty()) {
            starts.push_back(0);
            for (int i = 0; i < text.size(); ++i) {
                if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    continue;
                if (IsBreak(text[i]))
                    starts.push_back(i + 1);
            }
        }
        // upper_bound gives the first start behind the position, and the one before it is the
        // line's own. The leading 0 means there is such an element for a position from 0 up.
        const auto it = std::upper_bound(starts.begin(), starts.end(), position) - 1;
        return {int(it - starts.begin()) + 1, position - *it + 1};
    }

private:
    const QString &text;
    std::vector<int> starts;
};

std::pair<int, int> LineColumn(const QString &text, int position) { return TLines(text).At(position); }

QString Context(const QString &text, int begin, int end)
{
    // Clamped to the text, so an ellipsis appears just on a side where something was cut. For a
    // match [40, 45) in a text of 100 the range is [10, 75), with an ellipsis at both ends; for a
    // match at 5 it starts at 0, without one in front.
    const int from = std::max(0, begin - ContextChars), to = std::min(int(text.size()), end + ContextChars);
    QString s = text.mid(from, to - from);
    for (QChar &c : s)
        if (IsBreak(c) || c == u'\t')
            c = u' ';
    return (from > 0 ? QStringLiteral("…") : QString()) + s + (to < text.size() ? QStringLiteral("…") : QString());
}

// The patterns that find a document's tags: the code list's codes, or "<...>".
TUncoder TagFinder(const TTagArray &tags) { return TUncoder(tags.isEmpty() ? AngleTags() : CountedCodes(tags)); }

// Where the tags of text are: the characters the tag stripping of the agreement
// leaves out. uncoded gets the text without them (its Text and Source) where
// there are any; a text without tags, the most common, costs one search.
std::vector<bool> TagMask(const QString &text, TUncoder &tags, TUncodedText &uncoded)
{
    // One flag per character of text, 1 inside a tag and 0 outside, so the mask is indexed by
    // positions in the text with its tags.
    const std::vector<char> isTag = tags.Tags(text);
    std::vector<bool> mask(isTag.begin(), isTag.end());
    // Cleared first, because Source stays empty where no tag is found. Callers must look into
    // Source only after seeing that Text is shorter than the original.
    uncoded = {};
    if (std::find(isTag.begin(), isTag.end(), 1) == isTag.end()) {
        uncoded.Text = text;
        return mask;
    }
    const qsizetype kept = std::count(isTag.begin(), isTag.end(), 0);
    uncoded.Text.resize(kept);
    // Source maps a position in the stripped text back to the full one, with one more entry for
    // the end. "Jo<b>hn" gives Text "John" and Source 0, 1, 5, 6, 7.
    uncoded.Source.resize(kept + 1);
    QChar *to = uncoded.Text.data();
    int *source = uncoded.Source.data();
    const QChar *from = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!isTag[i]) {
            *to++ = from[i];
            *source++ = int(i);
        }
    *source = int(text.size());
    return mask;
}

// Whatever is not plain text counts as RTF. That holds in pseudonymiseFile because suffixes other
// than txt and rtf are refused before this is asked.
bool IsRtf(const QString &path) { return !IsPlainTextPath(path); }

// Writes text back in the encoding its file was read with, going by the name DecodeTextFile
// reported. A name the encoder does not know falls back to the ANSI code page.
QByteArray EncodeLike(const QString &text, const QString &encoding, const QByteArray &old)
{
    if (encoding.startsWith(u"UTF-16")) {
        const bool be = encoding == QStringLiteral("UTF-16BE");
        QStringEncoder enc(be ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        QByteArray out;
        // The byte order mark goes back only where the old bytes began with it, so that a file
        // without one does not gain one.
        if (old.startsWith(be ? "\xFE\xFF" : "\xFF\xFE"))
            out = be ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        return out + QByteArray(enc(text));
    }
    if (encoding == QStringLiteral("UTF-8 (BOM)"))
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QString name = encoding;
    name.remove(QStringLiteral(" (invalid bytes replaced)"));
    if (name.startsWith(u"UTF-8"))
        return text.toUtf8();
    QStringEncoder enc(name.toLatin1().constData());
    if (!enc.isValid())
        return ToAnsi(text);
    return enc(text);
}

// The memos [from, to) carries, so that a replacement keeps every one of them,
// not only those of its first character.
QList<TMemo> MemosOver(const QTextDocument &doc, int from, int to) { return MemosIn(doc, from, to); }

// The positions in edits count in the document's plain text and serve directly as cursor
// positions. They must be in ascending order and must not overlap.
void ReplaceInDocument(QTextDocument &doc, const QList<std::pair<TKeyMatch, QString>> &edits)
{
    QTextCursor c(&doc);
    c.beginEditBlock();
    // From the last edit to the first: a replacement of another length shifts what follows it, so
    // the positions before it stay valid. With edits at [5, 9) and [20, 24), doing the first one
    // first would move the second.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        const auto &[m, replacement] = *it;
        // Read before the text is replaced, since the memos are looked up over the old characters.
        // They are put back below over the whole replacement, with their author and id, so that
        // EditMemo can still find them by that id.
        const QList<TMemo> memos = MemosOver(doc, m.Begin, m.End);
        // A cursor's charFormat is that of the character before it, so it has to stand behind the
        // first character of the match to get that character's format.
        c.setPosition(m.Begin + 1);
        const QTextCharFormat format = c.charFormat();
        c.setPosition(m.Begin);
        c.setPosition(m.End, QTextCursor::KeepAnchor);
        c.insertText(replacement, format);
        for (const TMemo &memo : memos)
            PutMemo(c, m.Begin, m.Begin + int(replacement.size()), memo.Text, memo.Author, memo.Id);
    }
    c.endEditBlock();
}

// Takes over the lists but not the text, so the caller must have used t.Text before handing the
// result on.
void Collect(TDocumentResult &r, TTextResult &&t)
{
    r.Places += t.Places;
    r.Refusals += t.Refusals;
    r.Already += t.Already;
}

// A code list's section names and descriptions replaced, everything else as it is.
QByteArray PseudonymiseCodeList(const QByteArray &ini, const TPseudonymMatcher &key, const TPseudonymMatcher *reverse,
                                const QString &name, QList<TPlace> &places)
{
    // Works on the raw bytes line by line and joins them with the same '\n', so that lines without
    // a match, comments and a CR before the break come out byte for byte as they were.
    QList<QByteArray> lines = ini.split('\n');
    for (QByteArray &line : lines) {
        const QByteArray t = line.trimmed();
        QString value, where;
        qsizetype from = 0, to = 0;
        if (t.startsWith('[') && t.contains(']')) {
            from = line.indexOf('[') + 1;
            to = line.indexOf(']', from);
            where = QStringLiteral("code name");
        } else if (t.toLower().startsWith("description") && line.contains('=')) {
            // The value runs from behind the first '=' to the end of the line, without a closing
            // CR. In "description=Talk of John\r", 25 bytes long, that is [12, 24), and the CR is
            // put back with line.mid(to).
            from = line.indexOf('=') + 1;
            to = line.size() - (line.endsWith('\r') ? 1 : 0);
            where = QStringLiteral("code description");
        } else {
            continue;
        }
        value = FromAnsi(line.mid(from, to - from));
        // Just the value is searched, so the line and column of these places count from the start
        // of the value, not of the code list. No tags are looked for here.
        TTextResult r = PseudonymiseText(value, key, reverse, nullptr, name, where);
        if (r.Places.isEmpty())
            continue;
        // Brackets would end a section's name early.
        if (where == QStringLiteral("code name")) {
            r.Text.remove(u'[').remove(u']');
            for (TPlace &p : r.Places)
                p.Replacement.remove(u'[').remove(u']');
        }
        places += r.Places;
        line = line.left(from) + ToAnsi(r.Text) + line.mid(to);
    }
    return lines.join('\n');
}

QString Stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")); }

// Files written under temporary names first and renamed over their targets once
// all are written and flushed, so that a failure leaves every target as it was.
// The files are written and flushed on every core; only the renames are in turn.
class TStaging {
public:
    void Add(const QString &target, const QByteArray &bytes)
    {
        AddAll({{target, [&bytes] { return bytes; }}});
    }
    // Many files at once, made and written on every core. The last are taken
    // first: a file whose bytes take long to make (a report) goes at the end,
    // so that it is made while the others are written.
    void AddAll(const QList<std::pair<QString, std::function<QByteArray()>>> &files)
    {
        // Appends behind what earlier calls staged. The vector gets its full size before the
        // threads start, so that each of them fills its own slot and none moves the others'
        // entries.
        const size_t first = staged.size();
        const int count = int(files.size());
        for (const auto &[target, bytes] : files)
            QDir().mkpath(QFileInfo(target).absolutePath());
        staged.resize(first + size_t(count));
        QList<QString> errors(count);
        OnThreads(count, 0, [&](int taken) {
            // Counts down from the end: with 5 files the first one taken is number 4.
            const int i = count - 1 - taken;
            try {
                // The function that makes the bytes runs here, on a worker thread, so it may read
                // shared data but not change it. What it captures by reference has to live until
                // AddAll returns, not longer.
                staged[first + size_t(i)] = {files[i].first, std::make_unique<TStagedFile>(files[i].first, files[i].second())};
            } catch (const EPlatformError &e) {
                errors[i] = e.message();
            }
        });
        // An error is kept by the worker and thrown here, after the threads are done. With
        // several, the first in the order of the files is reported. Nothing has been renamed by
        // then.
        for (const QString &e : errors)
            if (!e.isEmpty())
                throw EFileError(e);
    }
    QStringList Commit()
    {
        QStringList done;
        for (auto &[target, file] : staged) {
            file->Commit();
            done.append(target);
        }
        staged.clear();
        return done;
    }

private:
    // Targets with their temporary files, in the order they were added, which is also the order of
    // the renames. Emptied by Commit.
    std::vector<std::pair<QString, std::unique_ptr<TStagedFile>>> staged;
};

// Without a code list the array stays empty, which TagFinder takes to mean the "<...>" tags.
TTagArray TagsOf(const TPseudonymJob &job)
{
    TTagArray tags;
    if (!job.CodeList.isEmpty()) {
        TIniFile ini(job.CodeList);
        ReadTagList(ini, tags);
    }
    return tags;
}

// Where a file goes below the folder of copies. With the study in /s, /s/docs/a.rtf becomes
// docs/a.rtf, while /other/b.rtf would lead out of the folder with "../" and becomes b.rtf. A path
// that stays absolute, as on another Windows drive, is cut to its file name too, and so is every
// path of a job without a study.
QString RelativeTarget(const TPseudonymPlan &plan, const QString &path)
{
    if (!plan.Job.StudyFile.isEmpty()) {
        const QString rel = QDir(QFileInfo(plan.Job.StudyFile).absolutePath()).relativeFilePath(path);
        if (!rel.startsWith(u"../") && !QDir::isAbsolutePath(rel))
            return rel;
    }
    return QFileInfo(path).fileName();
}

} // namespace

TTagArray AngleTags()
{
    TTagInfo t;
    t.Name = "<...>";
    // A tag ends at the first '>' and holds no other '<': of "<<b>" only "<b>" is the tag, and a
    // single '<' in running text is none.
    t.BeginTag = "<[^<>]*>";
    return {t};
}

namespace {

// PseudonymiseText with the tags found by tags (none: no tags); the matches and
// their replacements go to edits too where it is given.
TTextResult pseudonymise(const QString &text, const TPseudonymMatcher &key, const TPseudonymMatcher *reverse,
                         TUncoder *tags, const QString &document, const QString &where,
                         QList<std::pair<TKeyMatch, QString>> *edits = nullptr)
{
    TTextResult out;
    TUncodedText uncoded;
    std::vector<bool> mask;
    bool anyTag = false;
    if (tags) {
        mask = TagMask(text, *tags, uncoded);
        anyTag = uncoded.Text.size() != text.size();
    }
    // Null where the text has no tag, so that the search runs without a mask.
    const std::vector<bool> *skip = anyTag ? &mask : nullptr;
    TLines lines(text);
    // Builds a place from a match in the full text. Entry is the number in the key of the matcher
    // that found it: for the Already list that is the reversed key, for Places the key itself.
    auto place = [&](const TKeyMatch &m, const QString &replacement) {
        TPlace p;
        p.Document = document;
        p.Where = where;
        std::tie(p.Line, p.Column) = lines.At(m.Begin);
        p.Entry = m.Entry;
        p.Found = text.mid(m.Begin, m.End - m.Begin);
        p.Replacement = replacement;
        p.Context = Context(text, m.Begin, m.End);
        return p;
    };
    if (anyTag) {
        // A match across a tag in the text without tags: a name the tags cut into.
        for (const TKeyMatch &m : key.Find(uncoded.Text)) {
            // Maps the match back to the full text and compares lengths. In "Jo<b>hn" the match
            // [0, 4) of "John" becomes [0, 7), so a tag lies inside and it is refused. The end is
            // taken from the last character plus 1, not from Source[m.End], as that would count a
            // tag right behind the name as part of it.
            const int b = uncoded.Source[m.Begin], e = uncoded.Source[m.End - 1] + 1;
            if (e - b == m.End - m.Begin)
                continue;
            TRefusal r;
            r.Document = document;
            r.Where = where;
            std::tie(r.Line, r.Column) = LineColumn(text, b);
            r.Found = text.mid(b, e - b);
            r.Context = Context(text, b, e);
            out.Refusals.append(r);
        }
    }
    if (reverse)
        for (const TKeyMatch &m : reverse->Find(text, skip))
            out.Already.append(place(m, reverse->ReplacementFor(text, m)));
    // These matches count in the full text, tags included, and leave out the tags' characters. A
    // refusal above does not stop them: the plan is finished either way, and the writers turn it
    // down.
    const QList<TKeyMatch> found = key.Find(text, skip);
    out.Text.reserve(text.size());
    // What each replacement turns back into (null: not exactly one whole match),
    // worked out once per replacement: a text repeats its few names many times.
    QHash<QString, QString> back;
    // End of the last match copied so far. For "Hi John!" with John replaced by Paul, the match is
    // [3, 7): "Hi " and "Paul" are added, at becomes 7, and the rest "!" follows after the loop.
    // This needs matches in ascending order that do not overlap.
    int at = 0;
    for (const TKeyMatch &m : found) {
        const QString r = key.ReplacementFor(text, m);
        TPlace p = place(m, r);
        if (reverse) {
            auto it = back.find(r);
            if (it == back.end()) {
                const QList<TKeyMatch> b = reverse->Find(r);
                // One match has to cover the whole replacement; a second match or a part left over
                // means that it would not turn back cleanly.
                it = back.insert(r, b.size() == 1 && b[0].Begin == 0 && b[0].End == r.size()
                                        ? reverse->ReplacementFor(r, b[0]) : QString());
            }
            // Compared with the text as found, not with the key's entry, so a place also counts as
            // not reversible where the way back gives another spelling.
            p.Reversible = !it->isNull() && *it == p.Found;
        } else {
            p.Reversible = false;
        }
        if (edits)
            edits->append({m, r});
        out.Places.append(p);
        out.Text += QStringView(text).mid(at, m.Begin - at);
        out.Text += r;
        at = m.End;
    }
    out.Text += QStringView(text).mid(at);
    return out;
}

} // namespace

// A null tags means that no tags are looked for, as in memos. An empty array is something else: it
// stands for the "<...>" tags.
TTextResult PseudonymiseText(const QString &text, const TPseudonymMatcher &key, const TPseudonymMatcher *reverse,
                             const TTagArray *tags, const QString &document, const QString &where)
{
    if (!tags)
        return pseudonymise(text, key, reverse, nullptr, document, where);
    TUncoder finder = TagFinder(*tags);
    return pseudonymise(text, key, reverse, &finder, document, where);
}

namespace {

// The finder is passed in, not made here, so that a thread can use one for all its documents.
TDocumentResult pseudonymiseFile(const QString &path, const TPseudonymMatcher &key, const TPseudonymMatcher *reverse,
                                 TUncoder &tags)
{
    TDocumentResult r;
    r.Source = path;
    const QByteArray bytes = ReadWholeFile(path);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QStringLiteral("txt") && suffix != QStringLiteral("rtf"))
        throw EFileError(QStringLiteral("%1 cannot be pseudonymised: only .txt and .rtf documents can (a study holds "
                                        "imported documents as .rtf).").arg(path));
    if (!IsRtf(path)) {
        QString encoding;
        const QString text = DecodeTextFile(bytes, &encoding);
        TTextResult t = pseudonymise(text, key, reverse, &tags, path, QStringLiteral("text"));
        r.Changed = !t.Places.isEmpty();
        // Without a replacement the bytes read are passed on untouched, as decoding and encoding
        // again might not give the same ones.
        r.Bytes = r.Changed ? EncodeLike(t.Text, encoding, bytes) : bytes;
        Collect(r, std::move(t));
        return r;
    }
    QTextDocument doc;
    ReadRtf(bytes, doc);
    // Taken before the edits and left alone, because the positions in edits refer to this state of
    // the document.
    const QString text = doc.toPlainText();
    // The matches are replaced through cursors, keeping formats and memos.
    QList<std::pair<TKeyMatch, QString>> edits;
    TTextResult t = pseudonymise(text, key, reverse, &tags, path, QStringLiteral("text"), &edits);
    ReplaceInDocument(doc, edits);
    Collect(r, std::move(t));
    // Comes after the replacements in the text, which put the memos back with their ids. Memos are
    // plain text to the key: no tags are looked for, so they cause no refusals.
    for (const TMemo &memo : AllMemos(doc)) {
        TTextResult m = PseudonymiseText(memo.Text, key, reverse, nullptr, path, QStringLiteral("memo"));
        if (!m.Places.isEmpty())
            EditMemo(doc, memo.Id, m.Text);
        Collect(r, std::move(m));
    }
    const QString docMemo = DocumentMemo(doc);
    if (!docMemo.isEmpty()) {
        TTextResult m = PseudonymiseText(docMemo, key, reverse, nullptr, path, QStringLiteral("document memo"));
        if (!m.Places.isEmpty())
            SetDocumentMemo(doc, m.Text);
        Collect(r, std::move(m));
    }
    r.Changed = !r.Places.isEmpty();
    r.Bytes = r.Changed ? WriteRtf(doc) : bytes;
    return r;
}

} // namespace

TDocumentResult PseudonymiseFile(const QString &path, const TPseudonymMatcher &key, const TPseudonymMatcher *reverse,
                                 const TTagArray &tags)
{
    TUncoder finder = TagFinder(tags);
    return pseudonymiseFile(path, key, reverse, finder);
}

// Makes the paths of the study and its code list absolute, so that the job does not depend on the
// current folder.
TPseudonymJob StudyJob(const QString &studyPath)
{
    const TStudyFile study = ReadStudy(studyPath);
    TPseudonymJob job;
    job.StudyFile = QFileInfo(studyPath).absoluteFilePath();
    job.Documents = study.DocumentPaths();
    if (!study.CodeList.isEmpty())
        job.CodeList = study.Absolute(study.CodeList);
    return job;
}

QList<TRefusal> TPseudonymPlan::Refusals() const
{
    QList<TRefusal> out;
    for (const TDocumentResult &d : Documents)
        out += d.Refusals;
    return out;
}

// In the order of the documents, with attributes and code list last. The reports, the counts per
// entry and the description all go by this list.
QList<TPlace> TPseudonymPlan::Places() const
{
    QList<TPlace> out;
    for (const TDocumentResult &d : Documents)
        out += d.Places;
    return out + OtherPlaces;
}

int TPseudonymPlan::NotReversible() const
{
    int n = 0;
    for (const TPlace &p : Places())
        n += p.Reversible ? 0 : 1;
    return n;
}

TPseudonymPlan PlanPseudonyms(const TPseudonymKey &key, const TPseudonymJob &job, int threads)
{
    TPseudonymPlan plan;
    plan.Key = key;
    plan.Job = job;
    const TPseudonymMatcher matcher(key);
    // Also fills plan.Ambiguous with what the reversed key cannot tell apart. Both matchers are
    // shared by the threads as const, unlike the tag finder.
    const TPseudonymMatcher reverse(ReversedKey(key, &plan.Ambiguous));
    const TTagArray tags = TagsOf(job);
    // Both lists get their size before the threads start, so that a worker writes only the slots
    // of the documents it has drawn and the results keep the order of the job.
    plan.Documents.resize(job.Documents.size());
    QList<QString> errors(job.Documents.size());
    // Each thread makes the tags' patterns once and takes documents in turn.
    const int count = int(job.Documents.size());
    // No more workers than documents; a threads of 0 or less means one per core, and at least 1 if
    // the number of cores is unknown.
    const int workers = std::min(count, threads > 0 ? threads : std::max(1, QThread::idealThreadCount()));
    std::atomic<int> next{0};
    OnThreads(workers, workers, [&](int) {
        TUncoder finder = TagFinder(tags);
        // Drawing a number and counting on is one atomic step, so no document is taken twice. With
        // 3 documents and 2 workers the draws are 0 to 4 in total, and 3 and 4 end the two loops.
        for (int i = next++; i < count; i = next++) {
            try {
                plan.Documents[i] = pseudonymiseFile(job.Documents[i], matcher, &reverse, finder);
            } catch (const EPlatformError &e) {
                errors[i] = e.message();
            }
        }
    });
    // The first error in the order of the documents ends the planning, whichever thread met it
    // first, and no partial plan is returned.
    for (const QString &e : errors)
        if (!e.isEmpty())
            throw EFileError(e);
    if (!job.StudyFile.isEmpty()) {
        TStudyFile study = ReadStudy(job.StudyFile);
        for (TStudyDocument &d : study.Documents)
            for (auto &[attribute, value] : d.Values) {
                // Only the value is replaced; the attribute's name stays as it is and goes into
                // the place's Where.
                TTextResult t = PseudonymiseText(value, matcher, &reverse, nullptr, job.StudyFile,
                                                 QStringLiteral("attribute ") + attribute);
                plan.OtherPlaces += t.Places;
                value = t.Text;
            }
        // The lists of values go through the same matcher, so a value that stood in its
        // attribute's list still equals an entry there afterwards.
        for (TStudyAttribute &a : study.Attributes)
            for (QString &v : a.Values)
                v = PseudonymiseText(v, matcher, nullptr, nullptr).Text;
        // The copy must not lead back to the imported originals, which hold the names.
        for (TStudyDocument &d : study.Documents)
            d.Origin.clear();
        plan.StudyBytes = StudyBytes(study);
    }
    if (!job.CodeList.isEmpty())
        plan.CodeListBytes = PseudonymiseCodeList(ReadWholeFile(job.CodeList), matcher, &reverse, job.CodeList,
                                                  plan.OtherPlaces);
    // One counter per entry of the key, filled from the finished list of places, so it has to come
    // after the code list has added its own.
    plan.PerEntry.fill(0, key.size());
    for (const TPlace &p : plan.Places())
        ++plan.PerEntry[p.Entry];
    return plan;
}

QByteArray ReportBytes(const TPseudonymPlan &plan)
{
    QString out;
    AppendCsvRow(out, {QStringLiteral("document"), QStringLiteral("where"), QStringLiteral("line"),
                       QStringLiteral("column"), QStringLiteral("original"), QStringLiteral("found"),
                       QStringLiteral("replacement"), QStringLiteral("reversible")});
    for (const TPlace &p : plan.Places())
        AppendCsvRow(out, {p.Document, p.Where, QString::number(p.Line), QString::number(p.Column),
                           plan.Key[p.Entry].Original, p.Found, p.Replacement,
                           p.Reversible ? QStringLiteral("yes") : QStringLiteral("no")}, {2, 3});
    return CsvBytes(out);
}

QByteArray ReportHtmlBytes(const TPseudonymPlan &plan)
{
    const QList<TPlace> places = plan.Places();
    // Distinct paths, so that the summary counts files and not places. The study file and the code
    // list count as files too where they have a place.
    QSet<QString> files;
    for (const TPlace &p : places)
        files.insert(p.Document);
    QString out = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Pseudonyms</title>\n"
                                 "<style>table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 6px;"
                                 "text-align:left;vertical-align:top}.no{color:#b00}</style></head><body>\n"
                                 "<h1>Pseudonyms</h1>\n");
    out += QStringLiteral("<p>%1 replaced in %2; %3 cannot be reversed with the key.</p>\n")
               .arg(CountOf(places.size(), "place", "places"), CountOf(files.size(), "file", "files"))
               .arg(plan.NotReversible());
    out += QStringLiteral("<table>\n<tr><th>Document</th><th>Where</th><th>Line</th><th>Column</th><th>Original</th>"
                          "<th>Found</th><th>Replacement</th><th>Context</th><th>Reversible</th></tr>\n");
    // Text from the documents and the key passes through EscapeHtml, so that a found "<" shows as
    // a character and does not become markup.
    const auto cell = [&out](const QString &text) { out += QStringLiteral("<td>") + EscapeHtml(text) + QStringLiteral("</td>"); };
    for (const TPlace &p : places) {
        out += QStringLiteral("<tr>");
        cell(QDir::toNativeSeparators(p.Document));
        cell(p.Where);
        cell(QString::number(p.Line));
        cell(QString::number(p.Column));
        cell(plan.Key[p.Entry].Original);
        cell(p.Found);
        cell(p.Replacement);
        cell(p.Context);
        out += p.Reversible ? QStringLiteral("<td>yes</td></tr>\n") : QStringLiteral("<td class=\"no\">no</td></tr>\n");
    }
    out += QStringLiteral("</table>\n</body></html>\n");
    return out.toUtf8();
}

namespace {

// Cuts four characters, so the path must end in ".csv": "x-report.csv" becomes "x-report.html".
QString HtmlBeside(const QString &csv) { return csv.chopped(4) + QStringLiteral(".html"); }

// Both writers call this first, before a folder or file is made. One refusal in one document is
// enough to stop the whole job; the message names the first.
void RefuseIfNeeded(const TPseudonymPlan &plan)
{
    const QList<TRefusal> refused = plan.Refusals();
    if (!refused.isEmpty()) {
        const TRefusal &r = refused.first();
        throw EPlatformError(QStringLiteral("Nothing was replaced: \"%1\" in %2, line %3, column %4, would change a tag.")
                                 .arg(r.Found, QDir::toNativeSeparators(r.Document)).arg(r.Line).arg(r.Column));
    }
}

} // namespace

// Copies the documents without a replacement too, so that the copied study finds each file it
// lists.
TPseudonymWritten WriteCopies(const TPseudonymPlan &plan, const QString &folder)
{
    RefuseIfNeeded(plan);
    const QString out = QDir(folder).absolutePath() + u'/';
    // Every file is staged in one batch, so that all are written and flushed at
    // once on every core before the first rename.
    QList<std::pair<QString, std::function<QByteArray()>>> files;
    for (const TDocumentResult &d : plan.Documents)
        files.append({out + RelativeTarget(plan, d.Source), [&d] { return d.Bytes; }});
    // Declared outside the block because the function below refers to it until AddAll has run.
    QByteArray studyBytes;
    if (!plan.Job.StudyFile.isEmpty()) {
        // The study's paths are relative: documents outside its folder are copied
        // under their file names.
        TStudyFile study = ParseStudy(plan.StudyBytes, plan.Job.StudyFile);
        // The study is read again to turn its relative paths into full ones against its own
        // folder. Documents are paired by index, which relies on the study listing the same
        // documents in the same order as when the plan was made. RelativeTarget also named the
        // copies above, so paths and files agree.
        const TStudyFile original = ReadStudy(plan.Job.StudyFile);
        study.FilePath = out + QFileInfo(plan.Job.StudyFile).fileName();
        for (int i = 0; i < study.Documents.size(); ++i)
            study.Documents[i].Path = RelativeTarget(plan, original.Absolute(original.Documents[i].Path));
        if (!plan.Job.CodeList.isEmpty())
            study.CodeList = RelativeTarget(plan, plan.Job.CodeList);
        studyBytes = StudyBytes(study);
        files.append({study.FilePath, [&studyBytes] { return studyBytes; }});
    }
    if (!plan.Job.CodeList.isEmpty())
        files.append({out + RelativeTarget(plan, plan.Job.CodeList), [&plan] { return plan.CodeListBytes; }});
    // A folder that holds the originals would have them replaced without a restore
    // point: nothing is written then.
    QStringList sources{plan.Job.StudyFile, plan.Job.CodeList};
    for (const TDocumentResult &d : plan.Documents)
        sources << d.Source;
    // Comes before the first folder is made, so a refused target leaves nothing behind.
    for (const auto &[target, bytes] : files)
        for (const QString &source : sources)
            if (!source.isEmpty() && QFileInfo(target) == QFileInfo(source))
                throw EPlatformError(QStringLiteral("Nothing was written: the copy of \"%1\" would replace it. Choose "
                                                    "another folder for the copies, or replace the files in place, "
                                                    "which keeps a restore point.")
                                         .arg(QDir::toNativeSeparators(source)));
    TPseudonymWritten written;
    // The report names the originals: it lies beside the copies, never among them.
    QDir().mkpath(out);
    // For copies in /data/copies/ this is /data/copies-pseudonyms-report.csv. cleanPath takes off
    // the closing '/', without which the file name would be empty.
    written.Report = QFileInfo(QDir::cleanPath(out)).absolutePath() + u'/' + QFileInfo(QDir::cleanPath(out)).fileName()
        + QStringLiteral("-pseudonyms-report.csv");
    written.HtmlReport = HtmlBeside(written.Report);
    // Added last, and so made first by AddAll, as building the reports takes longest.
    files.append({written.Report, [&plan] { return ReportBytes(plan); }});
    files.append({written.HtmlReport, [&plan] { return ReportHtmlBytes(plan); }});
    TStaging staging;
    staging.AddAll(files);
    written.Files = staging.Commit();
    // The reports have fields of their own; Files is left with the copies.
    written.Files.removeAll(written.Report);
    written.Files.removeAll(written.HtmlReport);
    return written;
}

TPseudonymWritten WriteInPlace(const TPseudonymPlan &plan)
{
    RefuseIfNeeded(plan);
    QString base = !plan.Job.StudyFile.isEmpty()     ? plan.Job.StudyFile
                   : !plan.Job.Documents.isEmpty() ? plan.Job.Documents.first()
                                                   : QString();
    const QString baseDir = QFileInfo(base).absolutePath() + u'/';
    TPseudonymWritten written;
    written.RestorePoint = baseDir + QStringLiteral(".velmora-restore/") + Stamp() + u'/';
    // The new files and the restore point are each written in one batch on every
    // core; the restore point is in place before the first file is replaced.
    QList<std::pair<QString, std::function<QByteArray()>>> files;
    for (const TDocumentResult &d : plan.Documents)
        if (d.Changed)
            files.append({d.Source, [&d] { return d.Bytes; }});
    if (!plan.Job.StudyFile.isEmpty() && !plan.OtherPlaces.isEmpty())
        files.append({plan.Job.StudyFile, [&plan] { return plan.StudyBytes; }});
    // Compared byte for byte with the file as it is now, so that an unchanged code list is neither
    // rewritten nor put into the restore point.
    if (!plan.Job.CodeList.isEmpty() && plan.CodeListBytes != ReadWholeFile(plan.Job.CodeList))
        files.append({plan.Job.CodeList, [&plan] { return plan.CodeListBytes; }});
    TStaging staging;
    // Writes the new contents under temporary names only. The sources still hold their old bytes,
    // which the restore point reads next; the renames wait until the end.
    staging.AddAll(files);
    // The restore point: each previous file numbered by its place in the list,
    // and a list of where each came from.
    QList<std::pair<QString, std::function<QByteArray()>>> backup;
    QString list;
    int n = 0;
    for (const auto &[path, bytes] : files) {
        // The number keeps files of the same name from different folders apart, as in 1-a.rtf and
        // 2-a.rtf.
        const QString copy = QStringLiteral("%1%2-%3").arg(written.RestorePoint).arg(++n).arg(QFileInfo(path).fileName());
        backup.append({copy, [p = path] { return ReadWholeFile(p); }});
        // One line per file: the copy's name, a tab, the absolute path it came from.
        // RestorePseudonyms reads this format, so the two must change together.
        list += QFileInfo(copy).fileName() + u'\t' + QFileInfo(path).absoluteFilePath() + u'\n';
    }
    const QByteArray listBytes = list.toUtf8();
    backup.append({written.RestorePoint + QStringLiteral("restore.list"), [&listBytes] { return listBytes; }});
    written.Report = written.RestorePoint + QStringLiteral("pseudonyms-report.csv");
    written.HtmlReport = HtmlBeside(written.Report);
    backup.append({written.Report, [&plan] { return ReportBytes(plan); }});
    backup.append({written.HtmlReport, [&plan] { return ReportHtmlBytes(plan); }});
    QDir().mkpath(written.RestorePoint);
    TStaging restore;
    restore.AddAll(backup);
    // Must stay before staging.Commit: if making the restore point throws, no source has been
    // replaced yet.
    restore.Commit();
    written.Files = staging.Commit();
    return written;
}

// Puts the saved bytes back over the paths in restore.list. The copies are read and staged before
// the first rename, and the restore point itself is not removed.
void RestorePseudonyms(const QString &restorePoint)
{
    const QString dir = QDir(restorePoint).absolutePath() + u'/';
    const QStringList lines = QString::fromUtf8(ReadWholeFile(dir + QStringLiteral("restore.list"))).split(u'\n', Qt::SkipEmptyParts);
    QList<std::pair<QString, std::function<QByteArray()>>> files;
    for (const QString &line : lines) {
        // Split at the first tab; a line without one is passed over.
        const qsizetype tab = line.indexOf(u'\t');
        if (tab >= 0)
            files.append({line.mid(tab + 1), [copy = dir + line.left(tab)] { return ReadWholeFile(copy); }});
    }
    TStaging staging;
    staging.AddAll(files);
    staging.Commit();
}

// Looks for originals that are still there, in files or whole folders with their subfolders and
// hidden files. Nothing is changed.
QList<TRemaining> ScanForOriginals(const TPseudonymKey &key, const QStringList &paths, const TTagArray &tags)
{
    const TPseudonymMatcher matcher(key);
    QStringList files;
    for (const QString &p : paths) {
        if (QFileInfo(p).isDir()) {
            QDirIterator it(p, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                files.append(it.next());
        } else {
            files.append(p);
        }
    }
    // Sorted over all the paths given, so that the result does not depend on the order in which
    // the folders list their files.
    files.sort();
    QList<TRemaining> out;
    TUncoder finder = TagFinder(tags);
    auto scan = [&](const QString &file, const QString &where, const QString &text, bool document) {
        TUncodedText uncoded;
        std::vector<bool> mask;
        if (document)
            mask = TagMask(text, finder, uncoded);
        TLines lines(text);
        // Searched without a mask, unlike when replacing, so that names inside tags are reported
        // as well. With "<...>" tags and John in the key, "<John> John" gives two finds: at 1 with
        // InTag set and at 7 without.
        for (const TKeyMatch &m : matcher.Find(text)) {
            TRemaining r;
            r.File = file;
            r.Where = where;
            std::tie(r.Line, r.Column) = lines.At(m.Begin);
            r.Found = text.mid(m.Begin, m.End - m.Begin);
            // The mask is filled for document text only, so document has to be tested first: for a
            // memo it is empty. The first character of the match decides.
            r.InTag = document && mask[m.Begin];
            out.append(r);
        }
    };
    for (const QString &file : files) {
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix == QStringLiteral("rtf")) {
            QTextDocument doc;
            ReadRtf(ReadWholeFile(file), doc);
            scan(file, QStringLiteral("text"), doc.toPlainText(), true);
            for (const TMemo &m : AllMemos(doc))
                scan(file, QStringLiteral("memo"), m.Text, false);
            scan(file, QStringLiteral("document memo"), DocumentMemo(doc), false);
        } else if (suffix == QStringLiteral("docx") || suffix == QStringLiteral("odt") || suffix == QStringLiteral("pdf")) {
            TDocumentMemos memos;
            scan(file, QStringLiteral("text"), ReadDocumentText(file, nullptr, &memos), true);
            for (const TImportedComment &c : memos.OnText)
                scan(file, QStringLiteral("memo"), c.text, false);
        } else {
            // Files of other kinds are read as text, whatever their suffix.
            scan(file, QStringLiteral("text"), DecodeTextFile(ReadWholeFile(file)), true);
        }
    }
    return out;
}

// The key has to be the one the plan was made with, since PerEntry is read by the positions of its
// entries.
QString DescribePlan(const TPseudonymKey &key, const TPseudonymPlan &plan)
{
    QString out;
    const QList<TRefusal> refused = plan.Refusals();
    if (!refused.isEmpty()) {
        out += QStringLiteral("Refused (a replacement would change a tag; nothing will be written):\n");
        for (const TRefusal &r : refused)
            out += QStringLiteral("  %1, line %2, column %3: %4\n").arg(QFileInfo(r.Document).fileName()).arg(r.Line).arg(r.Column).arg(r.Context);
        out += u'\n';
    }
    out += QStringLiteral("Per document:\n");
    for (const TDocumentResult &d : plan.Documents)
        out += QStringLiteral("  %1: %2\n").arg(QFileInfo(d.Source).fileName()).arg(d.Places.size());
    if (!plan.OtherPlaces.isEmpty())
        out += QStringLiteral("  attributes and code list: %1\n").arg(plan.OtherPlaces.size());
    out += QStringLiteral("Per entry:\n");
    for (int i = 0; i < key.size(); ++i)
        out += QStringLiteral("  %1 → %2: %3\n").arg(key[i].Original, key[i].Replacement).arg(plan.PerEntry[i]);
    if (!plan.Ambiguous.isEmpty())
        out += QStringLiteral("Not reversible: ") + plan.Ambiguous.join(QStringLiteral("; ")) + u'\n';
    if (const int n = plan.NotReversible())
        out += QStringLiteral("%1 cannot be restored by the reverse key exactly.\n").arg(CountOf(n, "place", "places"));
    out += QStringLiteral("Places:\n");
    // The found text, the replacement and the context are filled in last and in one call, so that
    // a "%1" in them is not taken for a place to fill.
    for (const TPlace &p : plan.Places())
        out += QStringLiteral("  %1 (%2) %3:%4  %5 → %6   %7\n")
                   .arg(QFileInfo(p.Document).fileName(), p.Where).arg(p.Line).arg(p.Column)
                   .arg(p.Found, p.Replacement, p.Context);
    return out;
}
