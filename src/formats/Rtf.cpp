#include "formats/Rtf.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/CodePage.h"
#include "platform/ColorRuns.h"
#include "platform/Memos.h"
#include "formats/RtfAnnotations.h"
#include "formats/RtfEscape.h"
#include "formats/RtfReader.h"
#include "velmora/Version.h"

#include <charconv>
#include <cstring>
#include <tuple>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// QByteArray::number allocates; this runs once per non-ASCII character.
void appendNumber(QByteArray &out, int n)
{
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr - buf);
}

using RunFormat = RtfCharState;

// Writes the RTF of a document given as a walk over its pieces in order:
// walk(withText, f) calls f(text, format index, false, position) for each run of
// text and, where a paragraph starts, f(no text, the paragraph's own format, true,
// position); withText false when only the formats are wanted. position is the
// piece's place in the document, where memos are anchored. The walk is a template
// argument so that the per-piece calls inline: a 10 MB document has hundreds of
// thousands of pieces.
template <typename Walk> class Writer {
public:
    // With a device, the bytes go there a megabyte at a time and write() returns
    // nothing; written() says whether every byte got there.
    Writer(const std::vector<TRtfSnapshot::Format> &formats, Walk walk, qsizetype length,
           QIODevice *device = nullptr, TProgress progress = {}, const QList<TMemo> &memos = {},
           QString documentMemo = {}, bool walkTwice = true)
        : formats(formats), byFormat(formats.size(), -1), walk(std::move(walk)), length(length), device(device),
          progress(std::move(progress)), notes(memos), documentMemo(std::move(documentMemo)),
          held(device && !walkTwice && length <= kHeldLength)
    {
    }

    QByteArray write()
    {
        // The tables go before the text. A short document whose walk costs is walked
        // once: its text is kept here and sent behind the tables made meanwhile.
        // Otherwise (a long one would take too much memory that way) the tables are
        // collected first, so that the text is written once, straight behind them,
        // a megabyte at a time.
        if (held) {
            body.reserve(length + length / 2 + 1024);
        } else {
            walk(false, [this](QStringView, int format, bool, qsizetype) {
                if (format >= 0)
                    runFormat(format);
            });
            body.reserve(device ? kChunk + kSlack : length + length / 2 + 1024);
            tables(body);
        }
        writeText();
        if (held) {
            QByteArray head;
            tables(head);
            if (device->write(head) != head.size())
                ok = false;
        }
        if (device) {
            flush();
            return QByteArray();
        }
        return std::move(body);
    }

    bool written() const { return ok; }

private:
    // The header: fonts and colours as numbered by the text's formats.
    void tables(QByteArray &out) const
    {
        out += "{\\rtf1\\ansi\\ansicpg1252\\uc1";
        if (!fonts.isEmpty()) {
            out += "{\\fonttbl";
            for (qsizetype i = 0; i < fonts.size(); ++i) {
                out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
                escaped(out, fonts[i], true);
                out += ";}";
            }
            out += '}';
        }
        if (!colors.isEmpty()) {
            out += "{\\colortbl;";
            for (QRgb c : std::as_const(colors))
                out += "\\red" + QByteArray::number(qRed(c)) + "\\green" +
                       QByteArray::number(qGreen(c)) + "\\blue" + QByteArray::number(qBlue(c)) +
                       ';';
            out += '}';
        }
        // Memos are comments: the document's own in the information group.
        out += RtfInfoGroup(documentMemo);
        out += "{\\*\\generator " VELMORA_TITLE ";}\n\\pard\\plain ";
    }

    void writeText()
    {
        bool first = true;
        const bool hasNotes = !notes.IsEmpty();
        walk(true, [&](QStringView text, int format, bool paragraph, qsizetype position) {
            if (paragraph) {
                // A paragraph takes the format in force at its break: its own, so
                // that an empty line keeps its height.
                if (!first && hasNotes)
                    notes.Before(position - 1, body);
                if (format >= 0)
                    setFormat(runFormat(format));
                if (!first)
                    body += "\\par\n";
                first = false;
                ++done; // the paragraph's end, as the document counts it
                return;
            }
            if (hasNotes)
                notes.Before(position, body);
            setFormat(runFormat(format));
            // A device's buffer is sent on whenever it passes a megabyte, so a long
            // piece goes in slices that fit the buffer as it was sized; text kept
            // for later reports its progress as often.
            for (qsizetype at = 0; at < text.size(); at += kSlice) {
                escaped(body, text.sliced(at, std::min(kSlice, text.size() - at)), false);
                if (device && body.size() >= reportAt) {
                    if (!held)
                        flush();
                    else if (reportAt += kChunk; progress)
                        progress(done, length);
                }
            }
            done += text.size();
        });
        notes.Finish(body);
        body += '}';
    }

    void flush()
    {
        if (ok && device->write(body) != body.size())
            ok = false;
        body.truncate(0);
        if (progress)
            progress(done, length);
    }

    // Font and colour numbers are given in the order of first use.
    const RunFormat &runFormat(int index)
    {
        // The colouring adds formats while the tables are collected.
        if (size_t(index) >= byFormat.size())
            byFormat.resize(formats.size(), -1);
        int &known = byFormat[size_t(index)];
        if (known >= 0)
            return made[size_t(known)];
        const TRtfSnapshot::Format &f = formats[size_t(index)];
        RunFormat r;
        if (!f.family.isEmpty()) {
            auto it = fontIndex.constFind(f.family);
            if (it == fontIndex.constEnd()) {
                it = fontIndex.insert(f.family, int(fonts.size()));
                fonts.append(f.family);
            }
            r.font = *it;
        }
        r.halfPoints = f.halfPoints;
        if (f.hasColor) {
            auto it = colorIndex.constFind(f.rgb);
            if (it == colorIndex.constEnd()) {
                it = colorIndex.insert(f.rgb, int(colors.size()) + 1);
                colors.append(f.rgb);
            }
            r.color = *it;
        }
        r.bold = f.bold;
        r.italic = f.italic;
        r.underline = f.underline;
        r.strike = f.strike;
        known = int(made.size());
        made.push_back(r);
        return made.back();
    }

    void word(const char *w, int n)
    {
        body += w;
        appendNumber(body, n);
    }

    void toggle(bool was, bool now, const char *on, const char *off)
    {
        if (was != now)
            body += now ? on : off;
    }

    // Writes only what changed; a font or size that goes away needs \plain,
    // since RTF has no word for "no font" or "no size".
    void setFormat(const RunFormat &want)
    {
        if (want == current)
            return;
        if ((current.font >= 0 && want.font < 0) || (current.halfPoints > 0 && want.halfPoints == 0)) {
            body += "\\plain";
            current = RunFormat();
        }
        if (want.font != current.font)
            word("\\f", want.font);
        if (want.halfPoints != current.halfPoints)
            word("\\fs", want.halfPoints);
        if (want.color != current.color)
            word("\\cf", want.color);
        toggle(current.bold, want.bold, "\\b", "\\b0");
        toggle(current.italic, want.italic, "\\i", "\\i0");
        toggle(current.underline, want.underline, "\\ul", "\\ulnone");
        toggle(current.strike, want.strike, "\\strike", "\\strike0");
        body += ' ';
        current = want;
    }

    static void escaped(QByteArray &out, QStringView s, bool fontName)
    {
        AppendRtfEscaped(out, s, fontName ? TRtfText::FontName : TRtfText::Body);
    }

    const std::vector<TRtfSnapshot::Format> &formats;
    std::vector<int> byFormat; // index into made, -1 until first used
    std::vector<RunFormat> made;
    Walk walk;
    qsizetype length;
    QIODevice *device;
    TProgress progress;
    qsizetype done = 0; // characters written
    bool ok = true;
    static constexpr qsizetype kChunk = 1 << 20;
    static constexpr qsizetype kHeldLength = 2 << 20; // characters
    static constexpr qsizetype kSlice = 64 * 1024;
    static constexpr qsizetype kSlack = kSlice * RtfLongestEscape + 4096;
    QByteArray body;
    RunFormat current;
    QList<QString> fonts;
    QHash<QString, int> fontIndex;
    QList<QRgb> colors;
    QHash<QRgb, int> colorIndex;
    TRtfAnnotations notes;
    QString documentMemo;
    bool held; // the whole text kept until the tables are known
    qsizetype reportAt = kChunk;
};

// 8-bit text: every CR LF, CR, LF or line separator starts a paragraph, as in the
// RTF reader. NULs are dropped, as the RTF reader drops them, so that saving and
// reopening keeps the text. Done in place: the text never grows.
QString plainParagraphs(QString text)
{
    QChar *out = text.data();
    const QChar *in = out;
    const qsizetype n = text.size();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = in[i];
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator) {
            if (c == u'\r' && i + 1 < n && in[i + 1] == u'\n')
                ++i;
            out[kept++] = QChar(QChar::ParagraphSeparator);
        } else if (c != u'\0') {
            out[kept++] = c;
        }
    }
    text.truncate(kept);
    return text;
}

// Calls piece(offset, length, colour, mark) for the stretches of [at, at + length)
// (CR LF indexes) as the colouring shows them; all of it uncoloured without one.
template <typename F> void splitByColoring(const TColorRuns *runs, int at, int length, F piece)
{
    if (!runs) {
        piece(0, length, -1, false);
        return;
    }
    const int end = at + length;
    int pos = at;
    for (size_t i = FirstRunAfter(*runs, at); pos < end; ++i) {
        if (i >= runs->size() || (*runs)[i].start >= end) {
            piece(pos - at, end - pos, -1, false);
            break;
        }
        const TColorRun &r = (*runs)[i];
        if (r.start > pos) {
            piece(pos - at, r.start - pos, -1, false);
            pos = r.start;
        }
        const int stop = std::min(r.end(), end);
        piece(pos - at, stop - pos, r.color, r.mark);
        pos = stop;
    }
}

// The colouring at one index: colour and mark.
std::pair<int, bool> coloringAt(const TColorRuns *runs, int index)
{
    if (!runs)
        return {-1, false};
    const size_t i = FirstRunAfter(*runs, index);
    if (i < runs->size() && (*runs)[i].start <= index)
        return {(*runs)[i].color, (*runs)[i].mark};
    return {-1, false};
}

// The document's formats with the colouring laid over them: one more format for
// every document format, colour and mark that occur together.
class ColoredFormats {
public:
    // Ids of the formats made here start at first; with a table, each is added to
    // it (after base, the document's own formats) as soon as it is made.
    explicit ColoredFormats(int first, std::vector<TRtfSnapshot::Format> *table = nullptr,
                             const std::vector<TRtfSnapshot::Format> *base = nullptr)
        : first(first), table(table), base(base)
    {
    }
    int Id(int format, int color, bool mark)
    {
        if ((color == -1 && !mark) || format < 0)
            return format;
        // A document has a few dozen formats and each meets a few colours: a short
        // list per format, the last one found first, is quicker than a map.
        if (size_t(format) >= byBase.size())
            byBase.resize(size_t(format) + 1);
        std::vector<Made> &known = byBase[size_t(format)];
        for (auto it = known.rbegin(); it != known.rend(); ++it)
            if (it->color == color && it->mark == mark)
                return it->id;
        const int id = first + int(made.size());
        known.push_back({color, mark, id});
        made.push_back(std::make_tuple(format, color, mark));
        if (table)
            AppendTo(*table, *base, made.size() - 1);
        return id;
    }
    // The formats made, appended to base (the document's own).
    void AppendTo(std::vector<TRtfSnapshot::Format> &formats, const std::vector<TRtfSnapshot::Format> &base,
                  size_t from = 0) const
    {
        for (size_t i = from; i < made.size(); ++i) {
            const auto &[format, color, mark] = made[i];
            TRtfSnapshot::Format f = size_t(format) < base.size() ? base[size_t(format)] : TRtfSnapshot::Format();
            if (color != -1) {
                f.hasColor = true;
                f.rgb = ColorFromNumber(color).rgb();
            }
            if (mark)
                f.halfPoints = 2 * kTagMarkPoints;
            formats.push_back(f);
        }
    }
    size_t Count() const { return made.size(); }
    int First() const { return first; }

private:
    int first;
    std::vector<TRtfSnapshot::Format> *table;
    const std::vector<TRtfSnapshot::Format> *base;
    struct Made {
        int color;
        bool mark;
        int id;
    };
    std::vector<std::vector<Made>> byBase; // by the document's format
    std::vector<std::tuple<int, int, bool>> made;
};

// A paragraph's own format is that of the break before it, which a coloured
// segment across the break covers.
int paragraphFormat(const QTextBlock &block, int blockIndex, const TColorRuns *runs, ColoredFormats &colored)
{
    if (!runs || !block.previous().isValid())
        return block.charFormatIndex();
    const auto [color, mark] = coloringAt(runs, blockIndex - 2);
    return colored.Id(block.charFormatIndex(), color, mark);
}

} // namespace

// Numbered from far above any format the document will hold by the time the
// snapshot is taken; Take moves them down behind the document's own.
struct TRtfSnapshotBuilder::Colored {
    ColoredFormats formats{1 << 24};
};

bool LooksLikeRtf(const QByteArray &bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) <= 32)
        ++i;
    return QByteArrayView(bytes).sliced(i).startsWith("{\\rtf");
}

TRtfSnapshotBuilder::TRtfSnapshotBuilder(const QTextDocument &doc, const TColorOverlay *coloring)
    : doc(doc), coloring(coloring)
{
    // Grown a slice at a time, a long document's arrays would be copied whole (and
    // their new pages touched) within one slice, holding the window up.
    s.text.reserve(doc.characterCount());
    const TColorRuns *runs = coloring ? coloring->Shown() : nullptr;
    s.runs.reserve(size_t(doc.blockCount()) * 2 + (runs ? runs->size() * 2 : 0));
}

void TRtfSnapshotBuilder::ChangedFrom(int position)
{
    changedFrom = changedFrom < 0 ? position : std::min(changedFrom, position);
    done = false;
}

bool TRtfSnapshotBuilder::Step(double budgetMs)
{
    if (changedFrom >= 0) {
        // Everything before the change is as it was; the paragraph holding it
        // starts where it started, so the snapshot goes on from there.
        if (changedFrom < next) {
            next = doc.findBlock(changedFrom).position();
            s.text.truncate(next);
            while (!s.runs.empty() && s.runs.back().position >= next)
                s.runs.pop_back();
        }
        changedFrom = -1;
    }
    if (done)
        return true;
    QElapsedTimer clock;
    clock.start();
    QTextBlock block = doc.findBlock(next);
    const TColorRuns *runs = coloring ? coloring->Shown() : nullptr;
    if (!colored)
        colored = std::make_shared<Colored>();
    int index = block.isValid() && runs ? block.position() + block.blockNumber() : 0; // CR LF index
    for (int taken = 0; block.isValid(); ++taken) {
        if (budgetMs >= 0 && (taken & 63) == 63 && clock.nsecsElapsed() > qint64(budgetMs * 1e6))
            break;
        // Positions are counted, not asked for: a fragment's position costs a tree walk.
        int pos = int(s.text.size());
        s.runs.push_back({pos, 0, paragraphFormat(block, index, runs, colored->formats), true});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int format = fragment.charFormatIndex();
            splitByColoring(runs, index + pos - int(s.text.size()), fragment.length(),
                             [&](int offset, int length, int color, bool mark) {
                                 s.runs.push_back({pos + offset, length, colored->formats.Id(format, color, mark)});
                             });
            pos += fragment.length();
        }
        index += block.length() + 1;
        s.text += block.text();
        block = block.next();
        if (block.isValid())
            s.text += QChar(QChar::ParagraphSeparator);
        next = int(s.text.size());
    }
    done = !block.isValid();
    return done;
}

// Every character format the document holds, as plain values: a few dozen
// usually, whatever the length of the document.
static std::vector<TRtfSnapshot::Format> formatsOf(const QTextDocument &doc)
{
    const QList<QTextFormat> all = doc.allFormats();
    std::vector<TRtfSnapshot::Format> formats(size_t(all.size()));
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (!all[i].isCharFormat())
            continue;
        const QTextCharFormat f = all[i].toCharFormat();
        TRtfSnapshot::Format &out = formats[size_t(i)];
        out.family = f.fontFamilies().toStringList().value(0);
        if (out.family.isEmpty())
            out.family = f.property(QTextFormat::FontFamily).toString();
        if (f.fontPointSize() > 0)
            out.halfPoints = std::max(1, qRound(f.fontPointSize() * 2));
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush) {
            out.hasColor = true;
            out.rgb = f.foreground().color().rgb();
        }
        out.bold = f.fontWeight() > QFont::Medium;
        out.italic = f.fontItalic();
        out.underline = f.fontUnderline();
        out.strike = f.fontStrikeOut();
        out.memos = MemosOfFormat(f);
    }
    return formats;
}

TRtfSnapshot TRtfSnapshotBuilder::Take()
{
    Step();
    s.formats = formatsOf(doc);
    s.documentMemo = DocumentMemo(doc);
    if (colored && colored->formats.Count() > 0) {
        // The coloured formats were numbered from a mark above any document format.
        s.coloredShift = int(s.formats.size()) - colored->formats.First();
        s.coloredFrom = colored->formats.First();
        const std::vector<TRtfSnapshot::Format> base = s.formats;
        colored->formats.AppendTo(s.formats, base);
    }
    return std::move(s);
}

// The pieces of a snapshot, as the writer walks them.
static auto snapshotWalk(const TRtfSnapshot &snapshot)
{
    return [&snapshot](bool, auto &&f) {
        const QStringView text(snapshot.text);
        for (const TRtfSnapshot::Run &r : snapshot.runs)
            f(text.sliced(r.position, r.length), snapshot.FormatOf(r), r.paragraph, r.position);
    };
}

static bool writeSnapshot(const TRtfSnapshot &snapshot, QIODevice *device, QByteArray *bytes)
{
    // The memos' ranges are gathered from the runs here, on the writer's thread.
    TMemoCollector memos;
    for (const TRtfSnapshot::Run &r : snapshot.runs) {
        const int format = snapshot.FormatOf(r);
        if (!r.paragraph && format >= 0 && size_t(format) < snapshot.formats.size() &&
            !snapshot.formats[size_t(format)].memos.isEmpty())
            memos.Piece(r.position, r.length, snapshot.formats[size_t(format)].memos);
    }
    Writer w(snapshot.formats, snapshotWalk(snapshot), snapshot.text.size(), device, {}, memos.Take(),
             snapshot.documentMemo);
    QByteArray out = w.write();
    if (bytes)
        *bytes = std::move(out);
    return w.written();
}

QByteArray WriteRtf(const TRtfSnapshot &snapshot)
{
    QByteArray bytes;
    writeSnapshot(snapshot, nullptr, &bytes);
    return bytes;
}

bool WriteRtf(const TRtfSnapshot &snapshot, QIODevice &out) { return writeSnapshot(snapshot, &out, nullptr); }

// Straight from the document, a paragraph at a time: no copy of the whole text.
static bool writeDocument(const QTextDocument &doc, const TColorOverlay *coloring, QIODevice *device,
                          QByteArray *bytes, const TProgress &progress = {})
{
    const std::vector<TRtfSnapshot::Format> base = formatsOf(doc);
    std::vector<TRtfSnapshot::Format> formats = base;
    const TColorRuns *runs = coloring ? coloring->Shown() : nullptr;
    ColoredFormats colored(int(base.size()), &formats, &base);
    auto walk = [&](bool withText, auto &&f) {
        int index = 0;    // CR LF index of the block's start
        int position = 0; // the block's, counted: asking a block costs a walk through the document's tree
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            f(QStringView(), paragraphFormat(block, index, runs, colored), true, position);
            const QString text = withText ? block.text() : QString();
            qsizetype at = 0;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const int format = fragment.charFormatIndex();
                splitByColoring(runs, index + int(at), fragment.length(),
                                 [&](int offset, int length, int color, bool mark) {
                                     f(withText ? QStringView(text).sliced(at + offset, length) : QStringView(),
                                       colored.Id(format, color, mark), false, position + at + offset);
                                 });
                at += fragment.length();
            }
            index += block.length() + 1;
            position += block.length();
        }
    };
    // A walk through the document's blocks and the colouring costs: walked once if short.
    Writer w(formats, walk, doc.characterCount(), device, progress, AllMemos(doc), DocumentMemo(doc), false);
    QByteArray out = w.write();
    if (bytes)
        *bytes = std::move(out);
    return w.written();
}

QByteArray WriteRtf(const QTextDocument &doc, const TColorOverlay *coloring)
{
    QByteArray bytes;
    writeDocument(doc, coloring, nullptr, &bytes);
    return bytes;
}

bool WriteRtf(const QTextDocument &doc, QIODevice &out, const TColorOverlay *coloring, const TProgress &progress)
{
    return writeDocument(doc, coloring, &out, nullptr, progress);
}

bool ReadRtf(const QByteArray &bytes, QTextDocument &doc, const TProgress &progress, TColorSource *coloring,
             QString *coloredText)
{
    constexpr qsizetype kTrimBeforeReading = qsizetype(4) << 20;
    // Loading is not an edit to undo; a 10 MB history would only cost memory.
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
#ifdef __GLIBC__
    // What the old document held goes back to the system before a long new one is
    // built: free memory in the middle of the heap would otherwise stay with the
    // process while the new document's large arrays grow elsewhere. (A short one
    // is not worth the walk through the heap.)
    if (bytes.size() >= kTrimBeforeReading)
        malloc_trim(0);
#endif
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    bool colored = false;
    if (LooksLikeRtf(bytes))
        colored = ParseRtf(bytes, cursor, progress, coloring, coloredText);
    else
        cursor.insertText(plainParagraphs(FromAnsi(bytes)));
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
    if (progress)
        progress(bytes.size(), bytes.size());
    return colored;
}
