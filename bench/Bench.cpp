// Measures the main operations on generated coded transcripts, each against a lower
// bound that does the same essential work on the same data in the same run, and
// prints medians and ratios. Peak memory is measured in a child process per size.
//
//   QT_QPA_PLATFORM=offscreen velmora_bench [--runs N] [--sizes 100000,1000000,10000000]
//   velmora_bench --memory SIZE      (one size, prints the memory figures only)
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "Workload.h"
#include "app/Dialogs.h"
#include "app/DocumentFiles.h"
#include "app/Unit1.h"
#include "codelist/TagInfo.h"
#include "coding/AutoCode.h"
#include "coding/Highlighter.h"
#include "coding/RegExprParser.h"
#include "platform/Colors.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/RichEdit.h"
#include "stats/Report.h"
#include "stats/Statistics.h"

namespace {

int runs = 5;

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

// A pattern of the program's dialect compiled straight with PCRE2 and JIT, as the
// engine would, but without its search limits.
class Pcre {
public:
    Pcre(const QString &pattern, bool caseInsensitive)
    {
        using namespace regexpr;
        const Translation t = TranslatePattern(pattern, DefaultModifiers | (caseInsensitive ? unsigned(ModI) : 0u));
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(t.pcre.utf16()), PCRE2_SIZE(t.pcre.size()),
                             PCRE2_DOTALL | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP, &error, &offset, nullptr);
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

// CR LF index -> position in a document holding text with single breaks.
std::vector<int> docPositions(const QString &text)
{
    std::vector<int> pos(size_t(text.size()) + 1);
    int p = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        pos[size_t(i)] = p;
        if (!(text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
            ++p;
    }
    pos[size_t(text.size())] = p;
    return pos;
}

void formatRanges(QTextDocument &doc, const std::vector<Range> &ranges)
{
    QTextCursor c(&doc);
    QTextCharFormat color, mark;
    mark.setFontPointSize(9);
    for (const Range &r : ranges) {
        c.setPosition(r.start);
        c.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
        if (r.mark) {
            c.mergeCharFormat(mark);
        } else {
            color.setForeground(ColorFromNumber(r.color));
            c.mergeCharFormat(color);
        }
    }
}

struct Row {
    QString name;
    double op = 0, bound = 0, target = 0;
};

struct SizeResult {
    int size = 0;
    std::vector<Row> rows;
};

TTagArray readTags(const QString &iniPath)
{
    TTagArray tags;
    ReadTagList(TIniFile(iniPath), tags);
    return tags;
}

// One manual coding click through the window's handler, at the end of the document.
double clickMs(TForm1 &form, int clicks)
{
    TRichEdit &ed = *form.rdtText;
    QAction *code = form.PopMenu->actions().at(2);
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

struct FormDoc {
    TDialogScript script;
    QString next;
    std::unique_ptr<TForm1> form;
    FormDoc(const QString &docPath, const QString &iniPath)
    {
        script.fileDialog = [this](TFileDialog &d) {
            d.FileName = next;
            d.FilterIndex = 1;
            return true;
        };
        script.message = [](const QString &m, bool) { std::fprintf(stderr, "message: %s\n", qPrintable(m)); };
        script.confirm = [](const QString &) { return TAnswer::No; };
        SetDialogScript(&script);
        // The window reads its fixed files from beside the executable.
        const QString exeDir = docPath.left(docPath.lastIndexOf('/') + 1);
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/default.ico"), exeDir + "default.ico");
        SetExeDir(exeDir);
        form = std::make_unique<TForm1>();
        form->resize(900, 700);
        form->show();
        next = iniPath;
        form->btnLoadTagClick();
        next = docPath;
        form->btnOpenClick();
        form->Timer1->stop();
        if (form->PopMenu->actions().size() < 3)
            qFatal("code list not loaded (%d tags, %d items)", int(Tags.size()), int(form->PopMenu->actions().size()));
        flushEvents();
    }
    ~FormDoc()
    {
        form->setWindowModified(false);
        form.reset();
        Tags.clear();
        TagIniFile.reset();
        SetDialogScript(nullptr);
    }
};

// Cost of letting pending messages run once, with the editor shown and loaded.
double pumpCostMs(int calls)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < calls; ++i)
        QCoreApplication::processEvents();
    return elapsedMs(t);
}

SizeResult benchSize(int size, const QString &dir, double smallClickMs)
{
    SizeResult res;
    res.size = size;
    const Workload w = MakeWorkload(size);
    const QString iniPath = dir + "/codes.ini", txtPath = dir + "/doc.txt", rtfPath = dir + "/doc.rtf";
    writeFile(iniPath, w.codeList);
    const QByteArray fileBytes = QByteArray("\xEF\xBB\xBF") + w.text.toUtf8();
    writeFile(txtPath, fileBytes);
    const TTagArray tags = readTags(iniPath);
    std::printf("\n== %d characters, %d lines, %d coded segments\n", int(w.text.size()),
                int(w.text.count(QLatin1String("\r\n"))), w.segments);
    std::fflush(stdout);

    TRichEdit editor;
    editor.resize(900, 700);
    editor.show();
    QPlainTextEdit plain;
    plain.resize(900, 700);
    plain.show();
    flushEvents();

    // Open File (.txt) before highlighting.
    Row open{"Open File .txt", 0, 0, 1.5};
    open.op = measure([&] { editor.Clear(); flushEvents(); }, [&] {
        LoadDocument(editor, txtPath);
        flushEvents();
    });
    open.bound = measure([&] { plain.clear(); flushEvents(); }, [&] {
        const QByteArray b = readFile(txtPath);
        plain.setPlainText(QString::fromUtf8(b.constData() + 3, b.size() - 3));
        flushEvents();
    });
    res.rows.push_back(open);

    // HighlightTags over the freshly loaded document.
    Row hl{"HighlightTags", 0, 0, 1.3};
    hl.op = measure([&] { LoadDocument(editor, txtPath); flushEvents(); }, [&] {
        HighlightTags(tags, editor);
        flushEvents();
    });
    const QString text = editor.Text();
    QTextDocument bare;
    bare.setUndoRedoEnabled(false);
    std::vector<Range> ranges;
    std::vector<double> hlBound;
    for (int i = 0; i < runs; ++i) {
        bare.setPlainText(text);
        QElapsedTimer t;
        t.start();
        ranges = scanRanges(tags, text);
        double scan = elapsedMs(t);
        // Positions precomputed: the mapping to document positions is not counted.
        const std::vector<int> pos = docPositions(text);
        std::vector<Range> docRanges = ranges;
        for (Range &r : docRanges) {
            const int s = pos[size_t(r.start)];
            r.length = pos[size_t(r.start + r.length)] - s;
            r.start = s;
        }
        t.restart();
        formatRanges(bare, docRanges);
        hlBound.push_back(scan + elapsedMs(t));
    }
    hl.bound = median(hlBound);
    res.rows.push_back(hl);

    // The cost the once-per-match message processing would add, against the throttled pump.
    LoadDocument(editor, txtPath);
    flushEvents();
    const int pumpCalls = std::min<int>(int(ranges.size()), 20000);
    const double perMatchPump = pumpCostMs(pumpCalls) * double(ranges.size()) / std::max(1, pumpCalls);

    // AutoTag (all codes), highlighting excluded.
    Row ac{"AutoTag", 0, 0, 1.5};
    ac.op = measure([&] { LoadDocument(editor, txtPath); flushEvents(); }, [&] {
        AutoTag(tags, editor);
    });
    QString autoCoded;
    ac.bound = measure(nullptr, [&] {
        QString t = text;
        for (const TTagInfo &tag : tags) {
            if (tag.RegExpr.trimmed().isEmpty())
                continue;
            Pcre re(QString::fromUtf8(tag.RegExpr), tag.RegExprCase.toLower() != "true");
            t = re.substituteAll(t, QString::fromUtf8(tag.BeginTag + "$0" + tag.EndTag));
        }
        autoCoded = t;
    });
    if (editor.Text() != autoCoded)
        std::printf("!! AutoTag result differs from the substitution\n");
    res.rows.push_back(ac);

    // Statistics (all codes, report written).
    LoadDocument(editor, txtPath);
    HighlightTags(tags, editor);
    flushEvents();
    SetExeDir(dir + "/");
    QFile::remove(dir + "/result.tpl");
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/result.tpl"), dir + "/result.tpl");
    Row st{"Statistics + report", 0, 0, 1.5};
    st.op = measure(nullptr, [&] {
        TStatArray stats;
        for (const TTagInfo &tag : tags)
            if (counted(tag))
                stats.append(ComputeStatInfo(tag, editor.Text()));
        WriteReport(stats, dir + "/result.tpl", dir + "/result.htm");
    });
    st.bound = measure(nullptr, [&] {
        for (const TTagInfo &tag : tags) {
            if (!counted(tag))
                continue;
            QByteArray begin = tag.BeginTag;
            begin.replace("(", "\\(").replace(")", "\\)");
            Pcre re(QString::fromUtf8(begin + "(.*?)" + tag.EndTag), false);
            QHash<QString, int> counts;
            re.forEach(text, [&](size_t, size_t, size_t s, size_t e) {
                ++counts[text.mid(qsizetype(s), qsizetype(e - s))];
            });
            std::vector<std::pair<int, QString>> entries;
            entries.reserve(size_t(counts.size()));
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                entries.emplace_back(-it.value(), it.key());
            std::sort(entries.begin(), entries.end());
        }
    });
    res.rows.push_back(st);

    // Save as RTF and open it again.
    Row rtf{"Save + reopen RTF", 0, 0, 3};
    TRichEdit reader;
    rtf.op = measure(nullptr, [&] {
        SaveDocument(editor, rtfPath, stRichText);
        LoadDocument(reader, rtfPath);
    });
    if (reader.Text() != editor.Text())
        std::printf("!! RTF round trip changed the text\n");
    struct Run {
        qint32 start, length, color, size;
    };
    std::vector<Run> runList;
    for (QTextBlock b = editor.document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            runList.push_back({f.position(), f.length(), NumberFromColor(f.charFormat().foreground().color()),
                               int(f.charFormat().fontPointSize())});
        }
    const QString docText = editor.document()->toRawText();
    rtf.bound = measure(nullptr, [&] {
        QByteArray out;
        out.reserve(docText.size() * 2 + qsizetype(runList.size() * sizeof(Run)) + 16);
        const qint64 n = docText.size(), m = qint64(runList.size());
        out.append(reinterpret_cast<const char *>(&n), sizeof n);
        out.append(reinterpret_cast<const char *>(docText.utf16()), docText.size() * 2);
        out.append(reinterpret_cast<const char *>(&m), sizeof m);
        out.append(reinterpret_cast<const char *>(runList.data()), qsizetype(runList.size() * sizeof(Run)));
        writeFile(dir + "/doc.raw", out);
        const QByteArray in = readFile(dir + "/doc.raw");
        qint64 rn, rm;
        memcpy(&rn, in.constData(), sizeof rn);
        const QString back(reinterpret_cast<const QChar *>(in.constData() + 8), qsizetype(rn));
        memcpy(&rm, in.constData() + 8 + rn * 2, sizeof rm);
        std::vector<Run> runsBack(static_cast<size_t>(rm));
        memcpy(runsBack.data(), in.constData() + 16 + rn * 2, size_t(rm) * sizeof(Run));
        if (back.size() != docText.size())
            qFatal("raw round trip");
    });
    res.rows.push_back(rtf);
    // For comparison: building a document from those runs, the least an RTF reader must do.
    const double rebuild = measure(nullptr, [&] {
        QTextDocument d;
        d.setUndoRedoEnabled(false);
        d.setPlainText(text);
        QTextCursor c(&d);
        QTextCharFormat f;
        for (const Run &r : runList) {
            f.setForeground(ColorFromNumber(r.color));
            f.setFontPointSize(r.size > 0 ? r.size : 14);
            c.setPosition(r.start);
            c.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
            c.setCharFormat(f);
        }
    });

    // One manual coding click at the end of the document against one on 10 KB.
    Row click{"Coding click at end", 0, smallClickMs, 2};
    {
        FormDoc fd(txtPath, iniPath);
        click.op = clickMs(*fd.form, 15);
    }
    res.rows.push_back(click);

    std::printf("%-22s %12s %12s %8s %8s\n", "operation", "ms", "bound ms", "ratio", "target");
    for (const Row &r : res.rows)
        std::printf("%-22s %12.2f %12.2f %8.2f %8.2f %s\n", qPrintable(r.name), r.op, r.bound, r.op / r.bound,
                    r.target, r.op / r.bound <= r.target ? "ok" : "MISSED");
    std::printf("(click bound: the same click on a 10 KB document)\n");
    std::printf("highlight matches: %d; pending messages once per match would add %.1f ms "
                "(%.2f us each); the highlighter pumps every 15 ms instead\n",
                int(ranges.size()), perMatchPump, perMatchPump * 1000 / std::max<size_t>(1, ranges.size()));
    std::printf("RTF for comparison: building a document from the same runs takes %.2f ms "
                "(save + reopen is %.2f x that)\n", rebuild, rtf.op / rebuild);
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
    std::printf("memory %d chars: peak %.1f MB = %.1f bytes/char (%.1f above the empty window); "
                "editor alone: loaded %.1f, highlighted %.1f bytes/char\n",
                chars, peak / 1024.0, peak * 1024.0 / chars, (peak - base) * 1024.0 / chars,
                (loaded - beforeLoad) * 1024.0 / chars, (highlighted - beforeLoad) * 1024.0 / chars);
    std::printf("  peak per step, bytes/char: %s\n", qPrintable(steps.join(QLatin1String(", "))));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::vector<int> sizes{100000, 1000000, 10000000};
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--memory")
            return memoryRun(args[i + 1].toInt());
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        if (args[i] == "--sizes") {
            sizes.clear();
            for (const QString &s : args[i + 1].split(','))
                sizes.push_back(s.toInt());
        }
    }

    QTemporaryDir tmp;
    double smallClick = 0;
    {
        const Workload small = MakeWorkload(10000);
        writeFile(tmp.path() + "/small.ini", small.codeList);
        writeFile(tmp.path() + "/small.txt", QByteArray("\xEF\xBB\xBF") + small.text.toUtf8());
        FormDoc fd(tmp.path() + "/small.txt", tmp.path() + "/small.ini");
        clickMs(*fd.form, 15); // warms fonts and caches
        smallClick = clickMs(*fd.form, 25);
    }
    std::printf("runs per figure: %d (median); 10 KB coding click: %.3f ms\n", runs, smallClick);

    std::map<int, SizeResult> results;
    for (int size : sizes)
        results[size] = benchSize(size, tmp.path(), smallClick);

    if (results.count(1000000) && results.count(10000000)) {
        std::printf("\ngrowth 10 MB / 1 MB (at most 12 x):\n");
        const auto &a = results[1000000].rows, &b = results[10000000].rows;
        for (size_t i = 0; i < a.size(); ++i)
            std::printf("%-22s %8.2f x %s\n", qPrintable(a[i].name), b[i].op / a[i].op,
                        b[i].op / a[i].op <= 12 ? "ok" : "MISSED");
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
