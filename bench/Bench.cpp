// Measures the commands a user triggers, whole, on generated coded transcripts, each
// against a bound: the tightest way to do the same work with the same library calls,
// done in the same run on the same data (for a command, the sum of its steps'
// bounds). Prints medians and ratios, and the longest stall of the window during a
// backup tick. Peak memory is measured in a child process per size.
//
//   QT_QPA_PLATFORM=offscreen velmora_bench [--runs N] [--sizes 100000,1000000,10000000]
//   velmora_bench --memory SIZE      (one size, prints the memory figures only)
//   velmora_bench --keys SIZE        (keystrokes and codings at the end, for a profiler)
//   velmora_bench --memos SIZE       (a keystroke after a pause, with 0 to 10,000 memos)
//   velmora_bench --colouring 1 ...  (only the rows up to HighlightTags)
//   velmora_bench --repeat codelist|highlight|open|redo SIZE  (one command 20 times, for a profiler)
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDesktopServices>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QToolButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <charconv>
#include <string_view>
#include <cstring>
#include <memory>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <vector>

#include "Workload.h"
#include "../tests/Child.h"
#include "platform/ReportViewer.h"
#include "editor/Backup.h"
#include "app/Dialogs.h"
#include "editor/DocumentFiles.h"
#include "formats/TextFile.h"
#include "app/Unit1.h"
#include "codelist/TagInfo.h"
#include "coding/AutoCode.h"
#include "coding/Coloring.h"
#include "coding/Highlighter.h"
#include "patterns/RegExpr.h"
#include "patterns/RegExprParser.h"
#include "platform/ColorRuns.h"
#include "formats/IniFile.h"
#include "platform/Memos.h"
#include "platform/Paths.h"
#include "editor/RichEdit.h"
#include "formats/Rtf.h"
#include "stats/Report.h"
#include "stats/Statistics.h"
#include "velmora/Version.h"

namespace {

int runs = 5;
bool coloringOnly = false; // --colouring: the rows up to HighlightTags only
bool rtfOnly = false;      // --rtf: the RTF rows only (Open File .rtf, Save RTF, the backup)

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double elapsedMs(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// setup runs untimed before every timed run.
double measure(const std::function<void()> &setup, const std::function<void()> &op, int n = runs)
{
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        if (setup)
            setup();
        QElapsedTimer t;
        t.start();
        op();
        ms.push_back(elapsedMs(t));
    }
    return median(ms);
}

void flushEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// A pattern compiled straight with PCRE2 and JIT, without the engine's search
// limits. Of the program's dialect, translated as the engine would; or, Native,
// given to PCRE2 as it stands (with PCRE2_CASELESS for case): the best form of the
// workload's patterns, whose every construct means in PCRE2 what it means in the
// dialect (the bench checks the texts come out the same).
class Pcre {
public:
    enum Form { Dialect, Native };
    Pcre(const QString &pattern, bool caseInsensitive, Form form = Dialect)
    {
        using namespace regexpr;
        QString text = pattern;
        uint32_t options = PCRE2_DOTALL | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP;
        if (form == Native)
            options |= caseInsensitive ? PCRE2_CASELESS : 0;
        else
            text = TranslatePattern(pattern, DefaultModifiers | (caseInsensitive ? unsigned(ModI) : 0u)).pcre;
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.utf16()), PCRE2_SIZE(text.size()), options, &error,
                             &offset, nullptr);
        if (!code)
            qFatal("pcre2_compile failed");
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        match = pcre2_match_data_create_from_pattern(code, nullptr);
        ov = pcre2_get_ovector_pointer(match);
    }
    ~Pcre()
    {
        pcre2_match_data_free(match);
        pcre2_code_free(code);
    }
    Pcre(const Pcre &) = delete;
    Pcre &operator=(const Pcre &) = delete;

    // Calls f(start, end, group1Start, group1End) for every match.
    template <typename F>
    void forEach(const QString &text, F f)
    {
        const auto *s = reinterpret_cast<PCRE2_SPTR>(text.utf16());
        const PCRE2_SIZE n = PCRE2_SIZE(text.size());
        PCRE2_SIZE at = 0;
        // As the engine does: the JIT's SSE code runs slowly after AVX code left
        // the registers' upper halves in use.
        ClearVectorState();
        while (at <= n && pcre2_jit_match(code, s, n, at, 0, match, nullptr) >= 0) {
            f(ov[0], ov[1], ov[2], ov[3]);
            at = ov[1] == ov[0] ? ov[1] + 1 : ov[1];
        }
    }

    QString substituteAll(const QString &text, const QString &replacement)
    {
        PCRE2_SIZE outLen = PCRE2_SIZE(text.size() + text.size() / 2 + 1024);
        QString out;
        for (;;) {
            out.resize(qsizetype(outLen));
            PCRE2_SIZE len = outLen;
            ClearVectorState();
            const int rc = pcre2_substitute(
                code, reinterpret_cast<PCRE2_SPTR>(text.utf16()), PCRE2_SIZE(text.size()), 0,
                PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, match, nullptr,
                reinterpret_cast<PCRE2_SPTR>(replacement.utf16()), PCRE2_SIZE(replacement.size()),
                reinterpret_cast<PCRE2_UCHAR *>(out.data()), &len);
            if (rc == PCRE2_ERROR_NOMEMORY) {
                outLen = len;
                continue;
            }
            if (rc < 0)
                qFatal("pcre2_substitute failed");
            out.resize(qsizetype(len));
            return out;
        }
    }

private:
    pcre2_code *code = nullptr;
    pcre2_match_data *match = nullptr;
    PCRE2_SIZE *ov = nullptr;
};

QString codePattern(const TTagInfo &t) { return QString::fromUtf8(t.BeginTag + "(.*?)" + t.EndTag); }

bool counted(const TTagInfo &t) { return !t.Name.isEmpty() && t.Name != "-"; }

struct Range {
    int start, length;
    bool mark; // a tag mark (size 9) rather than a code's segment
    int color;
};

// Every highlighting range in the order the highlighter applies them, as CR LF indexes.
std::vector<Range> scanRanges(const TTagArray &tags, const QString &text)
{
    std::vector<Range> out;
    for (const TTagInfo &t : tags) {
        Pcre re(codePattern(t), true);
        re.forEach(text, [&](size_t s, size_t e, size_t, size_t) { out.push_back({int(s), int(e - s), false, t.Color}); });
    }
    Pcre marks(QStringLiteral("<.*?>"), true);
    marks.forEach(text, [&](size_t s, size_t e, size_t, size_t) { out.push_back({int(s), int(e - s), true, 0}); });
    return out;
}

QString singleBreaks(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

// Every pattern's matches (codes in list order, then the tag marks), each list in
// text order, as CR LF indexes.
std::vector<std::vector<Range>> scanPatterns(const TTagArray &tags, const QString &text)
{
    std::vector<std::vector<Range>> out;
    for (const TTagInfo &t : tags) {
        if (t.BeginTag.trimmed().isEmpty())
            continue;
        Pcre re(codePattern(t), true);
        out.emplace_back();
        re.forEach(text, [&](size_t s, size_t e, size_t, size_t) { out.back().push_back({int(s), int(e - s), false, t.Color}); });
    }
    Pcre marks(QStringLiteral("<.*?>"), true);
    out.emplace_back();
    marks.forEach(text, [&](size_t s, size_t e, size_t, size_t) { out.back().push_back({int(s), int(e - s), true, 0}); });
    return out;
}

// The view of the colouring bound: a bare plain-text editor of the program's size
// and font, nothing connected to it.
struct BareEdit : QPlainTextEdit {
    using QPlainTextEdit::firstVisibleBlock;
};
struct BoundView {
    BareEdit view;
    explicit BoundView(const TRichEdit &like)
    {
        view.setFont(like.font());
        view.document()->setDefaultFont(like.document()->defaultFont());
        view.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        view.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        view.resize(like.size());
        view.show();
    }
    QTextDocument &doc() { return *view.document(); }
};

// The coding panel of the Code List bound: a button per code with its caption, an
// icon and a hint, in a row on a bare widget beside the view, shown and painted.
struct BoundPanel {
    QWidget panel;
    QHBoxLayout *row = new QHBoxLayout(&panel);
    BoundPanel() { panel.show(); }
    void build(const TTagArray &tags, const QIcon &icon)
    {
        qDeleteAll(panel.findChildren<QToolButton *>(Qt::FindDirectChildrenOnly));
        for (const TTagInfo &t : tags) {
            auto *b = new QToolButton(&panel);
            b->setFixedSize(75, 39);
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setText(QString::fromUtf8(t.Abbr));
            b->setIcon(icon);
            b->setToolTip(QString::fromUtf8(t.Name));
            row->addWidget(b);
            b->show();
        }
        panel.repaint();
    }
};

// The colouring bound: PCRE2 scan of every pattern, then only the blocks on screen
// get their formats through their layout (QTextLayout::setFormats, each pattern's
// matches in the block found by binary search, later ones on top), then one paint.
double colorBound(BoundView &b, const TTagArray &tags, const QString &text)
{
    QElapsedTimer t;
    t.start();
    const std::vector<std::vector<Range>> matches = scanPatterns(tags, text);
    QTextCharFormat mark;
    mark.setFontPointSize(kTagMarkPoints);
    QHash<int, QTextCharFormat> colors;
    BareEdit &v = b.view;
    const int height = v.viewport()->height();
    QTextBlock block = v.firstVisibleBlock();
    qreal top = 0;
    for (int start = block.position() + block.blockNumber(); block.isValid() && top < height; block = block.next()) {
        const int end = start + block.length() - 1;
        QList<QTextLayout::FormatRange> ranges;
        for (const std::vector<Range> &m : matches) {
            auto it = std::partition_point(m.begin(), m.end(), [&](const Range &r) { return r.start + r.length <= start; });
            for (; it != m.end() && it->start < end; ++it) {
                const int from = std::max(it->start, start), to = std::min(it->start + it->length, end);
                if (from >= to)
                    continue;
                if (it->mark) {
                    ranges.append({from - start, to - from, mark});
                    continue;
                }
                auto c = colors.find(it->color);
                if (c == colors.end()) {
                    QTextCharFormat f;
                    f.setForeground(ColorFromNumber(it->color));
                    c = colors.insert(it->color, f);
                }
                ranges.append({from - start, to - from, *c});
            }
        }
        block.layout()->setFormats(ranges);
        b.doc().markContentsDirty(block.position(), block.length());
        top += v.document()->documentLayout()->blockBoundingRect(block).height();
        start = end + 2;
    }
    v.viewport()->repaint();
    return elapsedMs(t);
}

// The program's colouring against the ranges painted one by one, later ones over
// earlier ones, character by character.
void checkColoring(const char *what, const TRichEdit &ed, const TTagArray &tags)
{
    const QString text = ed.Text();
    std::vector<int> color(size_t(text.size()), -1);
    std::vector<char> mark(size_t(text.size()), 0);
    for (const Range &r : scanRanges(tags, text))
        for (int i = r.start; i < r.start + r.length; ++i)
            (r.mark ? mark[size_t(i)] = 1 : color[size_t(i)] = r.color);
    TColorRuns expected;
    for (int i = 0; i < int(text.size()); ++i) {
        if (color[size_t(i)] == -1 && !mark[size_t(i)])
            continue;
        const TColorRun r{i, 1, color[size_t(i)], mark[size_t(i)] != 0};
        if (!expected.empty() && expected.back().end() == i && expected.back().sameLook(r))
            ++expected.back().length;
        else
            expected.push_back(r);
    }
    if (!ed.Coloring())
        std::printf("!! %s: the program shows no colouring\n", what);
    else if (*ed.Coloring() != expected)
        std::printf("!! %s: the program's colouring differs from the ranges painted one by one\n", what);
}

// Busy threads on every core while alive, at the window's own priority.
struct MachineLoad {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    MachineLoad()
    {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            threads.emplace_back([this] {
                volatile unsigned long x = 0;
                while (!stop.load(std::memory_order_relaxed))
                    x = x + 1;
            });
    }
    ~MachineLoad()
    {
        stop = true;
        for (std::thread &t : threads)
            t.join();
    }
};

// One key typed at the end of the document, through the editor, with the layout
// and paint that follow.
double keystrokeMs(TRichEdit &ed, int keys)
{
    std::vector<double> ms;
    for (int i = 0; i < keys; ++i) {
        ed.Select(ed.TextLength(), 0);
        flushEvents();
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&ed, &press);
        flushEvents();
        ms.push_back(elapsedMs(t));
    }
    return median(ms);
}

QByteArray saveBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        qFatal("cannot save %s", qPrintable(path));
    return bytes;
}

// Save RTF's bound: the program's RTF bytes made in one pass over the paragraphs,
// their fragments and the colouring's runs, into one buffer sized for the longest
// form of every character; fonts and colours numbered in the order of first use as
// the body is made, the tables put in front of it as it is written with QSaveFile.
// (The workload's document has no memos; the bench compares the bytes.)
class RtfBound {
public:
    explicit RtfBound(const QTextDocument &doc, const TColorRuns *runs) : doc(doc), runs(runs) {}

    QByteArray write(const QString &path)
    {
        const QList<QTextFormat> all = doc.allFormats();
        base.assign(size_t(all.size()), Base());
        for (qsizetype i = 0; i < all.size(); ++i)
            if (all[i].isCharFormat())
                base[size_t(i)] = baseOf(all[i].toCharFormat());
        const qsizetype n = doc.characterCount();
        room = n * 9 + qsizetype(doc.blockCount()) * 64 + qsizetype(runs ? runs->size() : 0) * 128 + 4096;
        buffer.reset(new char[size_t(room)]);
        d = buffer.get();
        int index = 0; // CR LF index of the block's start
        bool first = true;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const auto [pc, pm] = first || !runs ? std::pair(-1, false) : at(index - 2);
            setFormat(block.charFormatIndex(), pc, pm);
            if (!first)
                d = put(d, "\\par\n");
            first = false;
            const QString text = block.text();
            const char16_t *t = reinterpret_cast<const char16_t *>(text.constData());
            int offset = 0;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const int format = f.charFormatIndex(), end = offset + f.length();
                // The colouring's runs over the fragment, in CR LF indexes.
                size_t r = runs ? FirstRunAfter(*runs, index + offset) : 0;
                while (offset < end) {
                    int stop = end, color = -1;
                    bool mark = false;
                    if (runs && r < runs->size() && (*runs)[r].start < index + end) {
                        const TColorRun &run = (*runs)[r];
                        if (run.start > index + offset) {
                            stop = run.start - index;
                        } else {
                            stop = std::min(run.end() - index, end);
                            color = run.color;
                            mark = run.mark;
                            ++r;
                        }
                    }
                    if (room - (d - buffer.get()) < (stop - offset) * 9 + 256)
                        grow((stop - offset) * 9 + 256);
                    setFormat(format, color, mark);
                    for (const char16_t *c = t + offset, *e = t + stop; c < e; ++c)
                        escape(*c);
                    offset = stop;
                }
            }
            index += block.length() + 1;
        }
        *d++ = '}';
        QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\uc1";
        if (!fonts.isEmpty()) {
            head += "{\\fonttbl";
            for (qsizetype i = 0; i < fonts.size(); ++i)
                head += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + fonts[i].toLatin1() + ";}";
            head += '}';
        }
        if (!colors.isEmpty()) {
            head += "{\\colortbl;";
            for (QRgb c : std::as_const(colors))
                head += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
                        "\\blue" + QByteArray::number(qBlue(c)) + ';';
            head += '}';
        }
        head += "{\\*\\generator " VELMORA_TITLE ";}\n\\pard\\plain ";
        QSaveFile f(path);
        const qsizetype size = d - buffer.get();
        if (!f.open(QIODevice::WriteOnly) || f.write(head) != head.size() || f.write(buffer.get(), size) != size ||
            !f.commit())
            qFatal("cannot save %s", qPrintable(path));
        return head + QByteArray::fromRawData(buffer.get(), size);
    }

private:
    struct Base {
        QString family;
        int halfPoints = 0;
        bool hasColor = false;
        QRgb rgb = 0;
        bool bold = false, italic = false, underline = false, strike = false;
    };
    struct Fmt {
        int font = -1, halfPoints = 0, color = 0;
        bool bold = false, italic = false, underline = false, strike = false;
        bool operator==(const Fmt &) const = default;
    };
    static Base baseOf(const QTextCharFormat &f)
    {
        Base b;
        b.family = f.fontFamilies().toStringList().value(0);
        if (b.family.isEmpty())
            b.family = f.property(QTextFormat::FontFamily).toString();
        if (f.fontPointSize() > 0)
            b.halfPoints = std::max(1, qRound(f.fontPointSize() * 2));
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush) {
            b.hasColor = true;
            b.rgb = f.foreground().color().rgb();
        }
        b.bold = f.fontWeight() > QFont::Medium;
        b.italic = f.fontItalic();
        b.underline = f.fontUnderline();
        b.strike = f.fontStrikeOut();
        return b;
    }
    std::pair<int, bool> at(int i) const
    {
        const size_t r = FirstRunAfter(*runs, i);
        return r < runs->size() && (*runs)[r].start <= i ? std::pair((*runs)[r].color, (*runs)[r].mark)
                                                         : std::pair(-1, false);
    }
    int colorNumber(QRgb rgb)
    {
        auto it = colorIndex.constFind(rgb);
        if (it == colorIndex.constEnd()) {
            colors.append(rgb);
            it = colorIndex.insert(rgb, int(colors.size()));
        }
        return *it;
    }
    void setFormat(int format, int color, bool mark)
    {
        if (format < 0)
            return;
        // The same look as the piece before costs one comparison.
        if (format == lastFormat && color == lastColor && mark == lastMark)
            return;
        lastFormat = format, lastColor = color, lastMark = mark;
        const Base &b = base[size_t(format)];
        Fmt w;
        if (!b.family.isEmpty()) {
            auto it = fontIndex.constFind(b.family);
            if (it == fontIndex.constEnd()) {
                it = fontIndex.insert(b.family, int(fonts.size()));
                fonts.append(b.family);
            }
            w.font = *it;
        }
        w.halfPoints = mark ? 2 * kTagMarkPoints : b.halfPoints;
        if (color != -1)
            w.color = colorNumber(ColorFromNumber(color).rgb());
        else if (b.hasColor)
            w.color = colorNumber(b.rgb);
        w.bold = b.bold, w.italic = b.italic, w.underline = b.underline, w.strike = b.strike;
        if (w == cur)
            return;
        if ((cur.font >= 0 && w.font < 0) || (cur.halfPoints > 0 && w.halfPoints == 0)) {
            d = put(d, "\\plain");
            cur = Fmt();
        }
        if (w.font != cur.font)
            d = std::to_chars(put(d, "\\f"), d + 16, w.font).ptr;
        if (w.halfPoints != cur.halfPoints)
            d = std::to_chars(put(d, "\\fs"), d + 16, w.halfPoints).ptr;
        if (w.color != cur.color)
            d = std::to_chars(put(d, "\\cf"), d + 16, w.color).ptr;
        if (w.bold != cur.bold)
            d = w.bold ? put(d, "\\b") : put(d, "\\b0");
        if (w.italic != cur.italic)
            d = w.italic ? put(d, "\\i") : put(d, "\\i0");
        if (w.underline != cur.underline)
            d = w.underline ? put(d, "\\ul") : put(d, "\\ulnone");
        if (w.strike != cur.strike)
            d = w.strike ? put(d, "\\strike") : put(d, "\\strike0");
        *d++ = ' ';
        cur = w;
    }
    void escape(char16_t c)
    {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}') {
            *d++ = char(c);
        } else if (c == '\\' || c == '{' || c == '}') {
            *d++ = '\\';
            *d++ = char(c);
        } else if (c == '\t') {
            d = put(d, "\\tab ");
        } else if (c == QChar::LineSeparator) {
            d = put(d, "\\line ");
        } else {
            d = std::to_chars(put(d, "\\u"), d + 8, c > 32767 ? int(c) - 65536 : int(c)).ptr;
            *d++ = '?';
        }
    }
    template <size_t N> static char *put(char *to, const char (&w)[N])
    {
        std::memcpy(to, w, N - 1);
        return to + N - 1;
    }
    // Only where the estimate was short (a document of many tiny fragments).
    void grow(qsizetype need)
    {
        const qsizetype used = d - buffer.get();
        room = std::max(room * 2, used + need);
        std::unique_ptr<char[]> bigger(new char[size_t(room)]);
        std::memcpy(bigger.get(), buffer.get(), size_t(used));
        buffer = std::move(bigger);
        d = buffer.get() + used;
    }

    const QTextDocument &doc;
    const TColorRuns *runs;
    std::vector<Base> base;
    std::unique_ptr<char[]> buffer;
    qsizetype room = 0;
    char *d = nullptr;
    Fmt cur;
    int lastFormat = -2, lastColor = -1;
    bool lastMark = false;
    QList<QString> fonts;
    QHash<QString, int> fontIndex;
    QList<QRgb> colors;
    QHash<QRgb, int> colorIndex;
};

// The text of the program's own RTF in one pass: the body's characters, \par as a
// CR LF, \uN with its one fallback character skipped, every group inside the body
// (the tables, the generator) and every other control word passed over. The
// floor of Open File .rtf parses with it.
QString rtfFloorText(const QByteArray &rtf)
{
    QString out;
    out.reserve(rtf.size());
    const char *p = rtf.constData(), *end = p + rtf.size();
    int depth = 0;
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    while (p < end) {
        const char c = *p++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (c == '\r' || c == '\n') {
        } else if (c != '\\') {
            if (depth == 1)
                out += QLatin1Char(c);
        } else if (p < end && !isLetter(*p)) {
            if (depth == 1)
                out += QLatin1Char(*p);
            ++p;
        } else {
            const char *w = p;
            while (p < end && isLetter(*p))
                ++p;
            const std::string_view word(w, size_t(p - w));
            int n = 0;
            const auto r = std::from_chars(p, end, n);
            p = r.ptr;
            if (p < end && *p == ' ')
                ++p;
            if (depth != 1)
                continue;
            if (word == "par") {
                out += QLatin1String("\r\n");
            } else if (word == "u") {
                out += QChar(char16_t(n < 0 ? n + 65536 : n));
                ++p;
            } else if (word == "tab") {
                out += u'\t';
            }
        }
    }
    return out;
}

// The text files start from the editor's text, which the program keeps (CR LF
// breaks; the last line gets one if it has none): UTF-16LE with its mark, copied.
void unicodeBound(const QString &text, const QString &path)
{
    QByteArray out("\xFF\xFE");
    out.reserve(text.size() * 2 + 6);
    out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n")))
        out.append("\r\0\n\0", 4);
    saveBytes(path, out);
}

// 8-bit text, here UTF-8: Qt's encoder.
void ansiBound(const QString &text, const QString &path)
{
    QByteArray out = text.toUtf8();
    if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n")))
        out.append("\r\n");
    saveBytes(path, out);
}

struct Row {
    QString name;
    double op = 0, bound = 0, target = 0; // target 0: none, ratio shown only
};

struct SizeResult {
    int size = 0;
    std::vector<Row> rows;
    double stallMs = 0;
    double keyMs = 0, keyColorMs = 0, codingColorMs = 0, earlyKeyColorMs = 0;
};

void printRows(const SizeResult &res)
{
    std::printf("%-22s %12s %12s %8s %8s\n", "command", "ms", "bound ms", "ratio", "target");
    for (const Row &r : res.rows) {
        std::printf("%-22s %12.2f %12.2f %8.2f", qPrintable(r.name), r.op, r.bound, r.op / r.bound);
        if (r.target > 0)
            std::printf(" %8.2f %s", r.target, r.op / r.bound <= r.target ? "ok" : "MISSED");
        std::printf("\n");
    }
}

TTagArray readTags(const QString &iniPath)
{
    TTagArray tags;
    ReadTagList(TIniFile(iniPath), tags);
    return tags;
}

// One manual coding click through the window's handler, at the end of the document.
double clickMs(TForm1 &form, int clicks)
{
    TRichEdit &ed = *&form.Editor();
    QAction *code = Child<QMenu>(form, "PopMenu")->actions().at(2);
    std::vector<double> ms;
    for (int i = 0; i < clicks; ++i) {
        const int len = ed.TextLength();
        ed.Select(std::max(0, len - 300 + 7 * i), 12);
        flushEvents();
        QElapsedTimer t;
        t.start();
        form.actionTagExecute(code);
        flushEvents();
        ms.push_back(elapsedMs(t));
    }
    return median(ms);
}

// Opening the report in a browser is not part of what is measured.
class UrlSink : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl &) {}
};

// The main window with a scripted file dialog, its fixed files in dir.
struct Window {
    TDialogScript script;
    QString next;
    int nextType = 1;
    std::unique_ptr<TForm1> form;
    Window(const QString &dir)
    {
        script.fileDialog = [this](TFileDialog &d) {
            d.FileName = next;
            d.FilterIndex = nextType;
            return true;
        };
        script.message = [](const QString &, bool) {};
        script.confirm = [](const QString &) { return TAnswer::No; };
        SetDialogScript(&script);
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/default.ico"), dir + "/default.ico");
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/result.tpl"), dir + "/result.tpl");
        SetExeDir(dir + "/");
        form = std::make_unique<TForm1>();
        form->resize(900, 700);
        form->show();
        flushEvents();
    }
    ~Window()
    {
        form->setWindowModified(false);
        form.reset();
        Tags.clear();
        TagIniFile.reset();
        SetDialogScript(nullptr);
    }
    void save(const QString &path, int type)
    {
        next = path;
        nextType = type;
        form->btnSaveAsClick();
        flushEvents();
    }
};

// A backup tick as the timer gives it, until the file is written. Returns the time
// to the written file; stall gets the longest time the window's thread was away
// from its event loop meanwhile.
double backupTick(TForm1 &form, double &stall)
{
    QEventLoop loop;
    QElapsedTimer total, gap;
    stall = 0;
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        stall = std::max(stall, elapsedMs(gap));
        gap.restart();
    });
    const auto done = QObject::connect(&form.Backup(), &TBackup::Finished, &loop, [&] { loop.quit(); });
    beat.start();
    total.start();
    gap.start();
    QTimer::singleShot(0, &form, [&] {
        gap.restart();
        form.Timer1Timer();
        if (!form.Backup().Busy())
            qFatal("the backup tick wrote nothing");
    });
    loop.exec();
    const double ms = elapsedMs(total);
    stall = std::max(stall, elapsedMs(gap));
    QObject::disconnect(done);
    return ms;
}

SizeResult benchSize(int size, const QString &dir, double smallClickMs)
{
    SizeResult res;
    res.size = size;
    const Workload w = MakeWorkload(size);
    const QString iniPath = dir + "/codes.ini", txtPath = dir + "/doc.txt", rtfPath = dir + "/doc.rtf";
    writeFile(iniPath, w.codeList);
    writeFile(txtPath, QByteArray("\xEF\xBB\xBF") + w.text.toUtf8());
    const TTagArray tags = readTags(iniPath);
    const QString text = w.text;
    std::printf("\n== %d characters, %d lines, %d coded segments\n", int(text.size()),
                int(text.count(QLatin1String("\r\n"))), w.segments);
    std::fflush(stdout);

    Window win(dir);
    TForm1 &form = *win.form;
    TRichEdit &ed = *&form.Editor();
    form.LoadCodeListFile(iniPath);
    Child<QTimer>(form, "Timer1")->stop();
    // The colouring bounds work on a bare view of the same size and font; the RTF
    // reading bound on a bare document.
    QTextDocument bd;
    BoundView bv(ed);
    auto loadBound = [&](const QString &t) {
        bv.doc().setUndoRedoEnabled(false);
        bv.view.setPlainText(singleBreaks(t));
        flushEvents();
    };
    flushEvents();

    auto row = [&](const QString &name, double target, const std::function<void()> &setup,
                   const std::function<void()> &op, const std::function<void()> &boundSetup,
                   const std::function<double()> &bound) {
        // The program and its bound take turns, so that both see the same load on
        // a shared machine.
        Row r{name, 0, 0, target};
        std::vector<double> o, b;
        for (int i = 0; i < runs; ++i) {
            o.push_back(measure(setup, op, 1));
            if (boundSetup)
                boundSetup();
            b.push_back(bound());
        }
        r.op = median(o);
        r.bound = median(b);
        res.rows.push_back(r);
        return r;
    };
    auto timed = [](const std::function<void()> &f) {
        QElapsedTimer t;
        t.start();
        f();
        return elapsedMs(t);
    };

    // Open File .txt with its highlighting.
    row("Open File .txt", 1.5, [&] { ed.Clear(); flushEvents(); }, [&] {
        form.OpenDocumentFile(txtPath);
        flushEvents();
    }, [&] { bv.view.clear(); flushEvents(); }, [&] {
        double ms = timed([&] {
            const QByteArray b = readFile(txtPath);
            bv.doc().setUndoRedoEnabled(false);
            bv.view.setPlainText(singleBreaks(QString::fromUtf8(b.constData() + 3, b.size() - 3)));
        });
        return ms + colorBound(bv, tags, text);
    });
    if (ed.Text() != text)
        std::printf("!! Open File .txt: the program's text differs\n");
    checkColoring("Open File .txt", ed, tags);

    // Open File .rtf: the program's own RTF of the highlighted document. The bound
    // builds the same document from its runs, parsed beforehand: the reading of the
    // RTF syntax itself is not in it.
    SaveDocument(ed, rtfPath, stRichText);
    struct Piece {
        QString text;
        QTextCharFormat format;
        bool block;
    };
    std::vector<Piece> pieces;
    for (QTextBlock b = ed.document()->begin(); b.isValid(); b = b.next()) {
        if (b != ed.document()->begin())
            pieces.push_back({QString(), QTextCharFormat(), true});
        for (auto it = b.begin(); !it.atEnd(); ++it)
            pieces.push_back({it.fragment().text(), it.fragment().charFormat(), false});
    }
    // Its floor: the RTF parsed in one pass (rtfFloorText), the text set on the bare
    // view as Open File .txt sets it, then the colouring bound: what opening it
    // costs where the colours are the code list's colouring. Taking turns, all three.
    {
        std::vector<double> o, b, f;
        QString floorText;
        for (int i = 0; i < runs; ++i) {
            o.push_back(measure([&] { ed.Clear(); flushEvents(); }, [&] {
                form.OpenDocumentFile(rtfPath);
                flushEvents();
            }, 1));
            bd.clear();
            b.push_back(timed([&] {
                const QByteArray bytes = readFile(rtfPath);
                bd.setUndoRedoEnabled(false);
                QTextCursor c(&bd);
                c.beginEditBlock();
                for (const Piece &p : pieces) {
                    if (p.block)
                        c.insertBlock();
                    else
                        c.insertText(p.text, p.format);
                }
                c.endEditBlock();
            }));
            bv.view.clear();
            flushEvents();
            f.push_back(timed([&] {
                floorText = rtfFloorText(readFile(rtfPath));
                bv.doc().setUndoRedoEnabled(false);
                bv.view.setPlainText(singleBreaks(floorText));
            }) + colorBound(bv, tags, floorText));
        }
        if (floorText != text)
            std::printf("!! Open File .rtf: the floor's text differs from the document's\n");
        res.rows.push_back({"Open File .rtf", median(o), median(b), 0});
        res.rows.push_back({"  against its floor", median(o), median(f), 1.3});
    }
    pieces.clear();

    // Code List on an opened, not yet coloured document.
    if (!rtfOnly) {
    BoundPanel panel;
    const QIcon icon(dir + "/default.ico");
    row("Code List", 1.5, [&] { LoadDocument(ed, txtPath); flushEvents(); }, [&] {
        form.LoadCodeListFile(iniPath);
        flushEvents();
    }, [&] { loadBound(text); }, [&] {
        return timed([&] { panel.build(readTags(iniPath), icon); }) + colorBound(bv, tags, text);
    });
    Child<QTimer>(form, "Timer1")->stop();

    // HighlightTags alone, on a freshly loaded document (a step of the rows above).
    row("  HighlightTags", 1.5, [&] { LoadDocument(ed, txtPath); flushEvents(); }, [&] {
        HighlightTags(tags, ed);
        flushEvents();
    }, [&] { loadBound(text); }, [&] { return colorBound(bv, tags, text); });
    checkColoring("HighlightTags", ed, tags);
    }
    if (coloringOnly) {
        printRows(res);
        return res;
    }
    // Auto Code as the button runs it: replacement, highlighting, one undo step; then
    // undo and redo of it. The bound: PCRE2's global substitution of every pattern,
    // the whole text replaced in one undoable edit block, the highlighting joined to it.
    QString autoCoded;
    std::vector<double> acMs, undoMs, redoMs, acBound, undoBound, redoBound, substMs;
    auto substitute = [&] {
        QString t = text;
        for (const TTagInfo &tag : tags) {
            if (tag.RegExpr.trimmed().isEmpty())
                continue;
            Pcre re(QString::fromUtf8(tag.RegExpr), tag.RegExprCase.toLower() != "true", Pcre::Native);
            t = re.substituteAll(t, QString::fromUtf8(tag.BeginTag + "$0" + tag.EndTag));
        }
        return t;
    };
    for (int i = 0; i < (rtfOnly ? 0 : runs); ++i) {
        form.OpenDocumentFile(txtPath);
        flushEvents();
        acMs.push_back(timed([&] { form.btnAutoTagClick(); flushEvents(); }));
        undoMs.push_back(timed([&] { ed.Undo(); flushEvents(); }));
        redoMs.push_back(timed([&] { ed.Redo(); flushEvents(); }));

        // A fresh document each run, as the program opens one, coloured on screen.
        loadBound(text);
        colorBound(bv, tags, text);
        QTextDocument &ad = bv.doc();
        ad.setUndoRedoEnabled(true);
        double ms = timed([&] { autoCoded = substitute(); });
        substMs.push_back(ms);
        // The text set in one undoable step, then coloured on screen.
        ms += timed([&] {
            QTextCursor c(&ad);
            c.beginEditBlock();
            c.select(QTextCursor::Document);
            c.removeSelectedText();
            c.insertText(singleBreaks(autoCoded));
            c.endEditBlock();
        });
        ms += colorBound(bv, tags, autoCoded);
        acBound.push_back(ms);
        // Undo and redo bring the text back in one step; it is coloured afresh.
        undoBound.push_back(timed([&] { ad.undo(); }) + colorBound(bv, tags, text));
        redoBound.push_back(timed([&] { ad.redo(); }) + colorBound(bv, tags, autoCoded));
    }
    double substitution = 0;
    if (!rtfOnly) {
    if (ed.Text() != autoCoded)
        std::printf("!! Auto Code's text differs from PCRE2's substitution\n");
    checkColoring("Auto Code", ed, tags);
    res.rows.push_back({"Auto Code", median(acMs), median(acBound), 1.5});
    res.rows.push_back({"  undo Auto Code", median(undoMs), median(undoBound), 1.5});
    res.rows.push_back({"  redo Auto Code", median(redoMs), median(redoBound), 1.5});
    substitution = median(substMs);

    // AutoTag alone (a step of Auto Code) against the substitution.
    row("  AutoTag", 0, [&] { LoadDocument(ed, txtPath); flushEvents(); }, [&] { AutoTag(tags, ed); },
        nullptr, [&] { return timed([&] { substitute(); }); });
    }
    // Back to the auto-coded, highlighted document with its undo history.
    form.OpenDocumentFile(txtPath);
    form.btnAutoTagClick();
    flushEvents();

    // Statistics with its report and its table, on the auto-coded document.
    if (!rtfOnly)
    row("Statistics", 0, nullptr, [&] { form.btnStatClick(); flushEvents(); }, nullptr, [&] {
        const QByteArray htm = readFile(dir + "/result.htm"), csv = readFile(dir + "/result.csv");
        return timed([&] {
            for (const TTagInfo &tag : tags) {
                if (!counted(tag))
                    continue;
                QByteArray begin = tag.BeginTag;
                begin.replace("(", "\\(").replace(")", "\\)");
                Pcre re(QString::fromUtf8(begin + "(.*?)" + tag.EndTag), false);
                QHash<QString, int> counts;
                re.forEach(autoCoded, [&](size_t, size_t, size_t s, size_t e) {
                    ++counts[autoCoded.mid(qsizetype(s), qsizetype(e - s))];
                });
                std::vector<std::pair<int, QString>> entries;
                entries.reserve(size_t(counts.size()));
                for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                    entries.emplace_back(-it.value(), it.key());
                std::sort(entries.begin(), entries.end());
            }
            saveBytes(dir + "/bound.htm", htm);
            saveBytes(dir + "/bound.csv", csv);
        });
    });

    // Save in the three types, from the auto-coded document.
    // Save RTF's bound: the same bytes made in one pass and written.
    const auto rtfBound = [&] { return RtfBound(*ed.document(), ed.Coloring()).write(dir + "/bound.rtf"); };
    row("Save RTF", 1.3, nullptr, [&] { win.save(dir + "/out.rtf", stRichText); }, nullptr,
        [&] { return timed(rtfBound); });
    if (readFile(dir + "/out.rtf") != readFile(dir + "/bound.rtf"))
        std::printf("!! Save RTF: the program's bytes differ from the one-pass writer's\n");
    if (!rtfOnly) {
    row("Save Unicode text", 0, nullptr, [&] { win.save(dir + "/out.txt", stUnicodeText); }, nullptr,
        [&] { return timed([&] { unicodeBound(autoCoded, dir + "/bound.txt"); }); });
    if (readFile(dir + "/out.txt") != readFile(dir + "/bound.txt"))
        std::printf("!! Unicode text differs from the bound's\n");
    row("Save ANSI text", 0, nullptr, [&] { win.save(dir + "/out.ansi.txt", stAnsiText); }, nullptr,
        [&] { return timed([&] { ansiBound(autoCoded, dir + "/bound.ansi"); }); });
    if (readFile(dir + "/out.ansi.txt") != readFile(dir + "/bound.ansi"))
        std::printf("!! ANSI text differs from the bound's (is the code page UTF-8?)\n");
    }

    // A backup tick of the changed document, from the tick until the file is written,
    // against the one-pass writer of the same document, taking turns; then both again
    // while every core is busy with something else too, where the stall is the
    // longest the window waited meanwhile.
    int flip = 0;
    auto tick = [&](double &stall) {
        ed.Select(0, 1);
        ed.SetSelColor(++flip % 2 ? 0x0000FF : 0);
        return backupTick(form, stall);
    };
    std::vector<double> tickMs, tickBound, loadedMs, loadedBound;
    for (int i = 0; i < runs; ++i) {
        double stall = 0;
        tickMs.push_back(tick(stall));
        tickBound.push_back(timed(rtfBound));
    }
    {
        MachineLoad load;
        for (int i = 0; i < runs; ++i) {
            double stall = 0;
            loadedMs.push_back(tick(stall));
            res.stallMs = std::max(res.stallMs, stall);
            loadedBound.push_back(timed(rtfBound));
        }
    }
    res.rows.push_back({"Backup tick", median(tickMs), median(tickBound), 1.3});
    res.rows.push_back({"Backup tick (loaded)", median(loadedMs), median(loadedBound), 0});
    if (rtfOnly) {
        printRows(res);
        return res;
    }

    // One manual coding click at the end of the document against one on 10 KB.
    form.OpenDocumentFile(txtPath);
    flushEvents();
    res.rows.push_back({"Coding click at end", clickMs(form, 15), smallClickMs, 2});
    res.keyMs = keystrokeMs(ed, 15);
    // The colouring's own share of a keystroke and of a coding at the end.
    {
        TColorer c(tags);
        QString t = ed.Text();
        c.Scan(t);
        std::vector<double> key, coding;
        for (int i = 0; i < runs * 5; ++i) {
            const int at = int(t.size());
            t.append(u'a');
            key.push_back(timed([&] { c.Update(t, at, 0, 1); }));
            const QString coded = QStringLiteral("<AT>") + t.mid(at - 12, 12) + QStringLiteral("</AT>");
            t.replace(at - 12, 12, coded);
            coding.push_back(timed([&] { c.Update(t, at - 12, 12, int(coded.size())); }));
        }
        res.keyColorMs = median(key);
        res.codingColorMs = median(coding);
    }
    // A keystroke a tenth into the text, with a code list that also holds a code the
    // text does not use (its begin tag appears nowhere after the edit).
    {
        TTagArray more = tags;
        TTagInfo unused = tags.first();
        unused.BeginTag = "<UNUSED>";
        unused.EndTag = "</UNUSED>";
        more.append(unused);
        TColorer c(more);
        QString t = ed.Text();
        c.Scan(t);
        std::vector<double> key;
        for (int i = 0; i < runs * 5; ++i) {
            const int at = int(t.size() / 10) + i;
            t.insert(at, u'a');
            key.push_back(timed([&] { c.Update(t, at, 0, 1); }));
        }
        res.earlyKeyColorMs = median(key);
    }

    printRows(res);
    const Row &ac = res.rows[4];
    std::printf("(rows indented are steps of the command above them; click bound: the same click on 10 KB)\n");
    std::printf("Auto Code against PCRE2 substitution + highlighting bound: the bound's substitution "
                "is %.2f ms of %.2f\n", substitution, ac.bound);
    std::printf("backup tick, every core busy: longest stall of the window %.1f ms (target 50)\n", res.stallMs);
    std::printf("keystroke at end: %.2f ms with layout and paint; colouring work of a keystroke %.3f ms, "
                "of a coding %.3f ms (target 5)\n",
                res.keyMs, res.keyColorMs, res.codingColorMs);
    std::printf("colouring work of a keystroke a tenth into the text, one code unused: %.3f ms\n",
                res.earlyKeyColorMs);
    std::fflush(stdout);
    return res;
}

long procStatusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// Peak since the last call, then the peak is reset to the current size.
long stepPeakKb()
{
    const long peak = procStatusKb("VmHWM:");
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    return peak;
}

long rssKb()
{
    malloc_trim(0);
    return procStatusKb("VmRSS:");
}

// Runs in its own process: everything a user does with one document, then the peak.
int memoryRun(int size)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    TRichEdit editor;
    editor.resize(900, 700);
    editor.show();
    flushEvents();
    const long base = rssKb();
    int chars = 0;
    {
        const Workload w = MakeWorkload(size);
        chars = int(w.text.size());
        writeFile(dir + "/codes.ini", w.codeList);
        writeFile(dir + "/doc.txt", QByteArray("\xEF\xBB\xBF") + w.text.toUtf8());
    }
    const TTagArray tags = readTags(dir + "/codes.ini");
    const long beforeLoad = rssKb();
    stepPeakKb(); // the generator's own peak is not the program's
    long peak = beforeLoad;
    QStringList steps;
    auto step = [&](const char *name) {
        flushEvents();
        const long p = stepPeakKb();
        peak = std::max(peak, p);
        steps << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(p * 1024.0 / chars, 0, 'f', 1);
    };
    LoadDocument(editor, dir + "/doc.txt");
    step("open");
    const long loaded = rssKb();
    HighlightTags(tags, editor);
    step("highlight");
    const long highlighted = rssKb();
    AutoTag(tags, editor);
    step("autocode");
    HighlightTags(tags, editor);
    step("highlight");
    TStatArray stats;
    for (const TTagInfo &tag : tags)
        if (counted(tag))
            stats.append(ComputeStatInfo(tag, editor.Text()));
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/result.tpl"), dir + "/result.tpl");
    WriteReport(stats, dir + "/result.tpl", dir + "/result.htm");
    step("statistics");
    SaveDocument(editor, dir + "/doc.rtf", stRichText);
    step("save rtf");
    LoadDocument(editor, dir + "/doc.rtf");
    step("open rtf");
    {
        TTextFileInfo info; // as Open File with the code list loaded: the colours left to the colouring
        LoadDocument(editor, dir + "/doc.rtf", info, {}, nullptr, {}, std::make_unique<TColorer>(tags));
    }
    step("open rtf coloured");
    std::printf("memory %d chars: peak %.1f MB = %.1f bytes/char (%.1f above the empty window); "
                "editor alone: loaded %.1f, highlighted %.1f bytes/char\n",
                chars, peak / 1024.0, peak * 1024.0 / chars, (peak - base) * 1024.0 / chars,
                (loaded - beforeLoad) * 1024.0 / chars, (highlighted - beforeLoad) * 1024.0 / chars);
    std::printf("  peak per step, bytes/char: %s\n", qPrintable(steps.join(QLatin1String(", "))));
    return 0;
}

// Keystrokes at the end of a coloured document, for a profiler to look at.
int keysRun(int size)
{
    QTemporaryDir tmp;
    const Workload w = MakeWorkload(size);
    writeFile(tmp.path() + "/codes.ini", w.codeList);
    writeFile(tmp.path() + "/doc.txt", QByteArray("\xEF\xBB\xBF") + w.text.toUtf8());
    Window win(tmp.path());
    win.form->LoadCodeListFile(tmp.path() + "/codes.ini");
    win.form->OpenDocumentFile(tmp.path() + "/doc.txt");
    Child<QTimer>(*win.form, "Timer1")->stop();
    flushEvents();
    std::printf("keystroke at end: %.2f ms\n", keystrokeMs(*&win.form->Editor(), 200));
    std::printf("coding click at end: %.2f ms\n", clickMs(*win.form, 50));
    return 0;
}

// A generated document of size characters and its code list in a fresh folder, and
// the window with the code list loaded and the backup's timer stopped.
struct CodedWindow {
    QTemporaryDir tmp;
    QString ini = tmp.path() + "/codes.ini", txt = tmp.path() + "/doc.txt";
    int chars = 0;
    std::unique_ptr<Window> win;
    explicit CodedWindow(int size)
    {
        const Workload w = MakeWorkload(size);
        chars = int(w.text.size());
        writeFile(ini, w.codeList);
        writeFile(txt, QByteArray("\xEF\xBB\xBF") + w.text.toUtf8());
        win = std::make_unique<Window>(tmp.path());
        win->form->LoadCodeListFile(ini);
        Child<QTimer>(*win->form, "Timer1")->stop();
    }
};

// A keystroke typed 0.2 s after the last, in the middle of a coloured document with
// count memos spread evenly through it (one on the very place typed at), measured
// whole: whatever came due in the pause runs first, as it would when the key came,
// then the key with its layout and paint. Medians and the longest of keys runs.
std::pair<double, double> keyAfterPauseMs(TForm1 &form, const QString &txt, int count, int keys)
{
    TRichEdit &ed = form.Editor();
    form.OpenDocumentFile(txt);
    QTextDocument &doc = *ed.document();
    const int chars = doc.characterCount() - 1, middle = chars / 2;
    if (count > 0) {
        QTextCursor c(&doc);
        c.beginEditBlock();
        const int first = FreshMemoId(doc);
        for (int k = 0; k < count; ++k) {
            const int at = int((middle + qint64(k) * chars / count) % chars);
            PutMemo(c, at, std::min(at + 8, chars), QStringLiteral("memo %1").arg(k), QString(), first + k);
        }
        c.endEditBlock();
        ed.ClearUndo();
    }
    QTextCursor caret(&doc);
    caret.setPosition(middle + 3);
    ed.setTextCursor(caret);
    ed.ensureCursorVisible();
    auto type = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&ed, &press);
    };
    // Once untimed: what a first pause costs is not a keystroke's.
    type();
    flushEvents();
    QThread::msleep(250);
    flushEvents();
    std::vector<double> ms;
    for (int i = 0; i < keys; ++i) {
        type(); // the last key before the pause
        flushEvents();
        QThread::msleep(210); // events wait meanwhile, as they do while the user pauses
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents(); // what came due in the pause
        type();
        flushEvents();
        ms.push_back(elapsedMs(t));
    }
    if (count > 0 && AllMemos(doc).size() != count)
        std::printf("!! %d memos put, %d found\n", count, int(AllMemos(doc).size()));
    return {median(ms), *std::max_element(ms.begin(), ms.end())};
}

int memosRun(int size)
{
    const CodedWindow w(size);
    const int keys = std::max(runs, 15);
    std::printf("keystroke 0.2 s after the last, mid-text, %d chars, %d keys: median / longest ms\n", w.chars,
                keys);
    // Without memos before and after, so that a change of the machine's load shows.
    double none = -1;
    for (int count : {0, 1, 1000, 10000, 0}) {
        const auto [med, worst] = keyAfterPauseMs(*w.win->form, w.txt, count, keys);
        Child<QTimer>(*w.win->form, "Timer1")->stop();
        if (none < 0)
            none = med;
        std::printf("  %5d memos: %7.2f / %7.2f", count, med, worst);
        if (count > 0)
            std::printf("   (%+.2f ms on the median without memos)", med - none);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}

// One command again and again on a document of size characters, for a profiler.
int repeatRun(const QString &what, int size)
{
    const CodedWindow w(size);
    const QString &ini = w.ini, &txt = w.txt;
    TForm1 &form = *w.win->form;
    TRichEdit &ed = form.Editor();
    const TTagArray tags = readTags(ini);
    double total = 0, cpu = 0;
    auto threadCpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    for (int i = 0; i < 20; ++i) {
        if (what == "redo") {
            form.OpenDocumentFile(txt);
            flushEvents();
            AutoTag(tags, ed);
            flushEvents();
            ed.Undo();
            flushEvents();
        } else if (what != "open") {
            LoadDocument(ed, txt);
            flushEvents();
        }
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuMs();
        if (what == "codelist" || (what == "alternate" && i % 2 == 0))
            form.LoadCodeListFile(ini);
        else if (what == "alternate")
            HighlightTags(Tags, ed);
        else if (what == "highlight")
            HighlightTags(tags, ed);
        else if (what == "hlglobal")
            HighlightTags(Tags, ed);
        else if (what == "open")
            form.OpenDocumentFile(txt);
        else if (what == "redo")
            ed.Redo();
        const double opMs = elapsedMs(t);
        flushEvents();
        if (qEnvironmentVariableIsSet("VELMORA_BENCH_STEPS") || what == "alternate")
            std::fprintf(stderr, "op %.1f, events after it %.1f ms\n", opMs, elapsedMs(t) - opMs);
        total += elapsedMs(t);
        cpu += threadCpuMs() - cpu0;
        Child<QTimer>(form, "Timer1")->stop();
    }
    std::printf("%s: %.2f ms a run, %.2f ms of it on the window's thread\n", qPrintable(what), total / 20, cpu / 20);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const auto settings = SettingsApart();
    std::vector<int> sizes{100000, 1000000, 10000000};
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--memory")
            return memoryRun(args[i + 1].toInt());
        if (args[i] == "--keys")
            return keysRun(args[i + 1].toInt());
        if (args[i] == "--memos")
            return memosRun(args[i + 1].toInt());
        if (args[i] == "--repeat" && i + 2 < args.size())
            return repeatRun(args[i + 1], args[i + 2].toInt());
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        if (args[i] == "--rtf")
            rtfOnly = args[i + 1] != "0";
        if (args[i] == "--colouring")
            coloringOnly = args[i + 1] != "0";
        if (args[i] == "--sizes") {
            sizes.clear();
            for (const QString &s : args[i + 1].split(','))
                sizes.push_back(s.toInt());
        }
    }
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    SetReportViewerCheck([] { return true; });
    struct Unset {
        ~Unset() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    } unset;

    QTemporaryDir tmp;
    double smallClick = 0;
    {
        const Workload small = MakeWorkload(10000);
        writeFile(tmp.path() + "/small.ini", small.codeList);
        writeFile(tmp.path() + "/small.txt", QByteArray("\xEF\xBB\xBF") + small.text.toUtf8());
        Window win(tmp.path());
        win.form->LoadCodeListFile(tmp.path() + "/small.ini");
        win.form->OpenDocumentFile(tmp.path() + "/small.txt");
        Child<QTimer>(*win.form, "Timer1")->stop();
        flushEvents();
        clickMs(*win.form, 15); // warms fonts and caches
        smallClick = clickMs(*win.form, 25);
    }
    std::printf("runs per figure: %d (median); 10 KB coding click: %.3f ms\n", runs, smallClick);

    std::map<int, SizeResult> results;
    for (int size : sizes) {
        const QString dir = tmp.path() + "/" + QString::number(size);
        QDir().mkpath(dir);
        results[size] = benchSize(size, dir, smallClick);
    }

    if (coloringOnly || rtfOnly)
        return 0;
    if (results.count(1000000) && results.count(10000000)) {
        // Where the bound itself grows faster, the library's own calls are the floor.
        std::printf("\ngrowth 10 MB / 1 MB (at most 11 x)   program      bound\n");
        const auto &a = results[1000000].rows, &b = results[10000000].rows;
        for (size_t i = 0; i < a.size(); ++i) {
            const double g = b[i].op / a[i].op, gb = b[i].bound / a[i].bound;
            std::printf("%-34s %8.2f x %8.2f x %s\n", qPrintable(a[i].name), g, gb,
                        g <= 11 ? "ok" : g <= gb ? "above 11 x, below the bound's growth" : "MISSED");
        }
    }
    std::printf("\n");
    std::fflush(stdout);
    for (int size : sizes) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--memory", QString::number(size)});
        child.waitForFinished(-1);
    }
    return 0;
}

#include "Bench.moc"
