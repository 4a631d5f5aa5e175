// Statistics over Documents as the user triggers it (both dialogs answered by a
// script, reports written, the time message) on 1000 generated transcripts of 200 000
// characters, against
// - the parallel floor: every document read as Open File reads it and every code's
//   segments found (ExtractSegments), on as many threads as the count uses, no report;
// - the count itself (CountStudy) on one thread and on every core;
// - counting the documents one after another as Statistics counts one
//   (ComputeStatInfo of every code), as the earlier bound.
//
// With --segments instead: Segments over Documents on the same documents, the time
// to its first rows painted and to its end, against reading and extracting the
// first document alone and the floor of every document read and extracted on
// every core; and the memory the pane keeps against the text its rows show.
//
// With --agreement N instead: Coder Agreement as the user triggers it over N coded
// versions of one generated transcript of --size characters, against the floor of
// every version read and its segments found on every core, and CompareVersions on
// one thread and on every core.
//
// With --profile study: a study of the documents opened in the window until the
// documents pane has every count, against counting them once on every core
// (CountStudy); the memory the open study takes a document; and the headless
// Statistics over Documents against the same command in the window.
//
//   QT_QPA_PLATFORM=offscreen velmora_study_bench [--runs N] [--documents N] [--size CHARS]
//     [--profile floor|count|turns|report|size|study|charts] [--agreement VERSIONS] [--segments]
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSvgWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "Workload.h"
#include "../tests/Child.h"
#include "platform/ReportViewer.h"
#include "app/ChartsPane.h"
#include "app/Dialogs.h"
#include "app/SegmentsPane.h"
#include "headless/Headless.h"
#include "app/StudyWindow.h"
#include "app/Unit1.h"
#include "codelist/TagInfo.h"
#include "patterns/RegExpr.h"
#include "formats/DocumentText.h"
#include "formats/IniFile.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "stats/Statistics.h"
#include "app/AgreementDialog.h"
#include "study/Agreement.h"
#include "study/Study.h"
#include "study/StudyDocuments.h"
#include "study/StudyFile.h"
#include "study/StudyCharts.h"
#include "study/StudyReport.h"

namespace {

// The median of each operation, the operations run one after another in every run.
std::vector<double> takingTurns(int runs, const std::vector<std::function<void()>> &ops)
{
    std::vector<std::vector<double>> ms(ops.size());
    for (int r = 0; r < runs; ++r)
        for (size_t i = 0; i < ops.size(); ++i) {
            QElapsedTimer t;
            t.start();
            ops[i]();
            ms[i].push_back(double(t.nsecsElapsed()) / 1e6);
        }
    std::vector<double> medians;
    for (std::vector<double> &m : ms) {
        std::sort(m.begin(), m.end());
        medians.push_back(m[m.size() / 2]);
    }
    return medians;
}

// Processor time of the whole process, user and system.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

// Takes the report instead of the system's viewer.
class Viewer : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl &) { ++opened; }

public:
    int opened = 0;
};

// The main window with its study commands answered by a script: the documents,
// then the code list; the report goes to a viewer that only counts.
class ScriptedStudy {
public:
    ScriptedStudy(const QStringList &paths, const QString &codeList)
    {
        form.show();
        script.fileDialog = [this, paths, codeList](TFileDialog &d) {
            d.FileNames = dialog++ % 2 == 0 ? paths : QStringList{codeList};
            d.FileName = d.FileNames.first();
            return true;
        };
        script.message = [this](const QString &text, bool) { message = text; };
        SetDialogScript(&script);
        QDesktopServices::setUrlHandler("file", &viewer, "open");
        SetReportViewerCheck([] { return true; });
    }
    ~ScriptedStudy()
    {
        QDesktopServices::unsetUrlHandler("file");
        SetDialogScript(nullptr);
    }
    ScriptedStudy(const ScriptedStudy &) = delete;
    ScriptedStudy &operator=(const ScriptedStudy &) = delete;
    QAction *Command(const char *name)
    {
        return Child<QMenu>(form, "mnuStudy")->findChild<QAction *>(QString::fromLatin1(name));
    }

    TForm1 form;
    QString message; // the last message shown
    Viewer viewer;

private:
    TDialogScript script;
    int dialog = 0;
};
// Resident memory of the process, with what the allocator keeps free given back.
double residentKb()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1024.0 : 0;
}

// Heap the process holds in use (all arenas, mapped blocks included).
double heapKb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1024.0;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A coded transcript without any tags, and per code its outermost segments there.
struct Plain {
    QString text;
    std::vector<std::vector<std::pair<int, int>>> coded;
};
Plain withoutTags(const QString &coded, const TTagArray &codes)
{
    Plain p;
    p.coded.resize(size_t(codes.size()));
    std::vector<QString> begins, ends;
    for (const TTagInfo &t : codes)
        begins.push_back(QString::fromUtf8(t.BeginTag)), ends.push_back(QString::fromUtf8(t.EndTag));
    std::vector<std::vector<int>> open(size_t(codes.size()));
    for (qsizetype i = 0; i < coded.size();) {
        bool tag = false;
        for (size_t c = 0; c < begins.size() && !tag; ++c) {
            if (QStringView(coded).mid(i).startsWith(begins[c])) {
                open[c].push_back(int(p.text.size()));
                i += begins[c].size();
                tag = true;
            } else if (QStringView(coded).mid(i).startsWith(ends[c])) {
                if (!open[c].empty()) {
                    const int b = open[c].back();
                    open[c].pop_back();
                    if (open[c].empty() && b < p.text.size())
                        p.coded[c].push_back({b, int(p.text.size())});
                }
                i += ends[c].size();
                tag = true;
            }
        }
        if (!tag)
            p.text += coded[i++];
    }
    return p;
}

// Version v: the text without tags, with the tags of about four in five of its
// segments (which ones depends on v), some of them a character shorter at the end.
QString codedVersion(const Plain &plain, const TTagArray &codes, int v)
{
    struct Mark {
        int at;
        int order; // ends before begins at one place
        QByteArray tag;
    };
    std::vector<Mark> marks;
    for (size_t c = 0; c < plain.coded.size(); ++c)
        for (size_t r = 0; r < plain.coded[c].size(); ++r) {
            const unsigned h = unsigned(r * 2654435761u) ^ unsigned((v + 1) * 40503) ^ unsigned(c * 977);
            if (h % 5 == 0)
                continue;
            const auto [b, e] = plain.coded[c][r];
            const int end = h % 7 == 0 && e - b > 2 ? e - 1 : e;
            marks.push_back({b, 1, codes[qsizetype(c)].BeginTag});
            marks.push_back({end, 0, codes[qsizetype(c)].EndTag});
        }
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Mark &x, const Mark &y) { return std::pair(x.at, x.order) < std::pair(y.at, y.order); });
    QString out;
    int from = 0;
    for (const Mark &m : marks) {
        out += QStringView(plain.text).mid(from, m.at - from);
        out += QString::fromUtf8(m.tag);
        from = m.at;
    }
    out += QStringView(plain.text).mid(from);
    return out;
}

// Resident memory of the process, in bytes, after giving back what is free.
double residentBytes()
{
    malloc_trim(0);
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    return 0;
}

// Paints of a widget once its model has rows: the time of the first.
class FirstRowsPaint : public QObject {
public:
    FirstRowsPaint(QAbstractItemView *view) : view(view) { view->viewport()->installEventFilter(this); }
    void Start()
    {
        clock.start();
        ms = -1;
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && ms < 0 && view->model()->rowCount() > 0)
            ms = double(clock.nsecsElapsed()) / 1e6;
        return false;
    }
    double ms = -1;

private:
    QAbstractItemView *view;
    QElapsedTimer clock;
};

int segmentsBench(int runs, const QStringList &paths, const TTagArray &codes, const QString &codeList)
{
    ScriptedStudy study(paths, codeList);
    auto *pane = study.form.findChild<TSegmentsPane *>();
    FirstRowsPaint first(pane->View());
    QAction *command = study.Command("actStudySegments");
    // The memory the pane keeps: the process's growth over one command.
    const double before = residentBytes();
    command->trigger();
    const double kept = residentBytes() - before;
    const TSegmentsModel *model = pane->Model();
    double shown = 0; // the rows' text and context, in bytes
    for (int r = 0; r < model->rowCount(); ++r)
        shown += 2.0 * double(model->index(r, 2).data(Qt::ToolTipRole).toString().size()
                              + model->index(r, 5).data().toString().size());
    const TTagArray counted = CountedCodes(codes);
    std::vector<double> firstRows;
    const std::vector<double> ms = takingTurns(
        runs, {[&] {
                   TSegmentIndex index;
                   index.Reset(ReadDocumentText(paths[0]), counted);
               },
               [&] {
                   OnThreads(int(paths.size()), 0, [&](int i) {
                       thread_local TSegmentIndex index;
                       thread_local bool made = false;
                       made ? index.Reset(ReadDocumentText(paths[i])) : index.Reset(ReadDocumentText(paths[i]), counted);
                       made = true;
                   });
               },
               [&] {
                   first.Start();
                   command->trigger();
                   firstRows.push_back(first.ms);
               },
               [&] {
                   // The earlier design, before its first row: every document read and
                   // extracted one after another, their texts kept.
                   QList<QString> texts;
                   std::vector<TSegmentList> segments;
                   for (const QString &p : paths) {
                       texts.append(ReadDocumentText(p));
                       segments.push_back(ExtractAllSegments(texts.back(), counted));
                   }
               }});
    std::sort(firstRows.begin(), firstRows.end());
    std::printf("Segments over Documents: %d documents, %d rows, %d cores, %d runs, median ms\n", int(paths.size()),
                model->rowCount(), QThread::idealThreadCount(), runs);
    std::printf("first document read and extracted alone:                    %8.1f\n", ms[0]);
    std::printf("first rows painted:                                         %8.1f  %.2f x the first document\n",
                firstRows[firstRows.size() / 2], firstRows[firstRows.size() / 2] / ms[0]);
    std::printf("floor, every document read and extracted, %2d threads:      %8.1f\n", QThread::idealThreadCount(),
                ms[1]);
    std::printf("whole command, every row in the pane:                       %8.1f  %.2f x the floor\n", ms[2],
                ms[2] / ms[1]);
    std::printf("earlier design before its first row (read one after another, texts kept): %8.1f\n", ms[3]);
    std::printf("memory kept: %.1f MB for %.1f MB of the rows' text and context: %.2f x\n", kept / 1e6, shown / 1e6,
                kept / shown);
    return 0;
}

int agreementBench(int runs, int versions, int size)
{
    QTemporaryDir tmp;
    SetExeDir(tmp.path() + '/');
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/agreement.tpl"), tmp.filePath("agreement.tpl"));
    const Workload w = MakeWorkload(size, 11);
    writeFile(tmp.filePath("codes.ini"), w.codeList);
    TTagArray codes;
    ReadTagList(TIniFile(tmp.filePath("codes.ini")), codes);
    const TTagArray counted = CountedCodes(codes);
    const Plain plain = withoutTags(w.text, counted);
    QStringList paths;
    for (int v = 0; v < versions; ++v) {
        paths << tmp.filePath(QStringLiteral("coder%1.txt").arg(v + 1, 2, 10, QChar('0')));
        writeFile(paths.back(), QByteArray("\xEF\xBB\xBF") + codedVersion(plain, counted, v).toUtf8());
    }
    // The floor: what any design does, every version read and every code's segments
    // found in it, the versions shared out over every core, each thread making the
    // patterns once.
    const auto floor = [&] {
        OnThreads(int(paths.size()), 0, [&](int i) {
            thread_local std::vector<std::unique_ptr<TRegExpr>> patterns;
            if (patterns.empty())
                for (const TTagInfo &tag : counted)
                    patterns.push_back(std::make_unique<TRegExpr>(SegmentPattern(tag)));
            const QString text = ReadDocumentText(paths[i]);
            for (auto &re : patterns)
                FindSegments(text, *re);
        });
    };
    const auto compareOn = [&](int threads) {
        return CompareVersions(codes, paths, ReadDocumentTexts(paths, threads), DefaultSegmentThreshold, threads);
    };
    std::vector<double> ms;
    QString message;
    {
        ScriptedStudy study(paths, tmp.filePath("codes.ini"));
        std::function<bool(int &)> threshold = [](int &) { return true; };
        SetSegmentThresholdScript(&threshold);
        QAction *command = study.Command("actCoderAgreement");
        ms = takingTurns(runs, {floor, [&] { compareOn(1); }, [&] { compareOn(0); }, [&] { command->trigger(); }});
        SetSegmentThresholdScript(nullptr);
        message = study.message;
    }
    const TCoderAgreement one = compareOn(1);
    WriteAgreementReport(one, tmp.filePath("agreement.tpl"), tmp.filePath("one.htm"));
    const bool sameCsv = readFile(tmp.filePath("agreement.csv")) == FormatAgreementCsv(one);
    const bool sameHtml = readFile(tmp.filePath("agreement.htm")) == readFile(tmp.filePath("one.htm"));
    const int cores = QThread::idealThreadCount();
    std::printf("Coder Agreement: %d versions of %d characters, %lld pairs, %lld differences, %d runs, %d cores, "
                "median ms\n",
                versions, size, (long long)one.Pairs.size(), (long long)one.All.Differences.size(), runs, cores);
    std::printf("floor, every version read and its segments found, %2d threads: %8.1f\n", cores, ms[0]);
    std::printf("CompareVersions on 1 thread (versions read too):            %8.1f  %.2f x the floor\n", ms[1],
                ms[1] / ms[0]);
    std::printf("CompareVersions on %2d threads:                              %8.1f  %.2f x the floor, %.2f x "
                "faster than on 1\n",
                cores, ms[2], ms[2] / ms[0], ms[1] / ms[2]);
    std::printf("Coder Agreement, whole command with reports:                %8.1f  %.2f x the floor  (%s)\n", ms[3],
                ms[3] / ms[0], qPrintable(message));
    std::printf("agreement.csv on every core %s the one on one thread\n", sameCsv ? "equals" : "DIFFERS FROM");
    std::printf("agreement.htm on every core %s the one on one thread\n", sameHtml ? "equals" : "DIFFERS FROM");
    return sameCsv && sameHtml ? 0 : 1;
}

} // namespace

// A study with made-up counts: code c occurs in about two documents of three.
TStudy madeUpStudy(int codes, int documents)
{
    TStudy s;
    quint32 seed = 7;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int d = 0; d < documents; ++d)
        s.Documents.append(QStringLiteral("/study/doc%1.txt").arg(d + 1));
    for (int c = 0; c < codes; ++c) {
        TStudyCode code;
        code.Name = "Code " + QByteArray::number(c + 1);
        code.TagText = "<c" + QByteArray::number(c) + ">...</c>";
        code.ColorHex = "3366CC";
        for (int d = 0; d < documents; ++d) {
            const int n = next() % 3 ? int(next() % 12) : 0;
            code.PerDocument.append(n);
            code.SegmentCount += n;
            code.DocumentCount += n > 0;
        }
        s.Codes.append(code);
    }
    s.CoOccurrence = QList<QList<int>>(codes, QList<int>(codes));
    for (int a = 0; a < codes; ++a)
        for (int b = 0; b < codes; ++b)
            s.CoOccurrence[a][b] = a == b ? 0 : int(next() % 40);
    return s;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const auto settings = SettingsApart();
    int runs = 3, documents = 1000, size = 200000;
    QString profile; // floor or count: only that, on every core, for a profiler
    int versions = 0; // Coder Agreement over this many versions instead
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        if (args[i] == "--documents")
            documents = std::max(1, args[i + 1].toInt());
        if (args[i] == "--profile")
            profile = args[i + 1];
        if (args[i] == "--size")
            size = std::max(1000, args[i + 1].toInt());
        if (args[i] == "--agreement")
            versions = std::max(2, args[i + 1].toInt());
    }
    if (versions > 0)
        return agreementBench(runs, versions, size);
    const bool segments = args.contains("--segments");

    QTemporaryDir tmp;
    SetExeDir(tmp.path() + '/');
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/study.tpl"), tmp.filePath("study.tpl"));
    if (profile == "charts") {
        // The figures of a study of 200 codes over the documents (counts made up,
        // most cells filled), against writing the report's tables without them.
        const TStudy s = madeUpStudy(200, documents);
        const double charts = medianMs(runs, [&] { ChartsHtml(StudyCharts(s, tmp.filePath("study.htm"))); });
        writeFile(tmp.filePath("tables.tpl"), readFile(tmp.filePath("study.tpl")).replace("{@charts}", ""));
        const double tables = medianMs(runs, [&] { WriteStudyReport(s, tmp.filePath("tables.tpl"), tmp.filePath("t.htm")); });
        std::printf("charts of 200 codes x %d documents: %.1f ms; the report's tables: %.1f ms (%.2f x)\n", documents,
                    charts, tables, charts / tables);
        // As the window shows them: made once, written beside the report, then the
        // largest (the documents' heat map) drawn in the Charts dock.
        const QString htm = tmp.filePath("study.htm");
        QList<TChart> made;
        const double files = medianMs(runs, [&] {
            made = StudyCharts(s, htm);
            WriteChartFiles(made, htm);
        });
        TChartsPane pane;
        pane.resize(700, 900);
        pane.QWidget::show();
        const double loaded = medianMs(runs, [&] {
            pane.SetCharts({});
            pane.SetCharts(made);
            pane.SetCurrent(1);
        });
        const double painted = medianMs(runs, [&] {
            pane.SetCharts({});
            pane.SetCharts(made);
            pane.SetCurrent(1);
            pane.View()->grab();
        }) - loaded;
        // A step of scrolling: a strip of the view painted again.
        const double again = medianMs(runs, [&] { pane.View()->grab(QRect(0, 200, 600, 40)); });
        std::printf("made and written as files: %.1f ms; the heat map of %d rows loaded in the dock: %.1f ms, "
                    "painted: %.1f ms; together %.1f ms; a strip painted again: %.2f ms\n",
                    files, documents, loaded, painted, files + loaded + painted, again);
        return 0;
    }
    QStringList paths;
    qint64 bytes = 0;
    for (int d = 0; d < documents; ++d) {
        const Workload w = MakeWorkload(size, 11 + unsigned(d));
        if (d == 0)
            writeFile(tmp.filePath("codes.ini"), w.codeList);
        const QByteArray file = QByteArray("\xEF\xBB\xBF") + w.text.toUtf8();
        bytes += file.size();
        paths << tmp.filePath(QStringLiteral("doc%1.txt").arg(d + 1, 4, 10, QChar('0')));
        writeFile(paths.back(), file);
    }
    TTagArray codes;
    ReadTagList(TIniFile(tmp.filePath("codes.ini")), codes);
    if (segments)
        return segmentsBench(runs, paths, codes, tmp.filePath("codes.ini"));

    // The bound: every document read and counted on its own, one after another.
    const double bound = medianMs(runs, [&] {
        for (const QString &p : paths) {
            const QString text = ReadDocumentText(p);
            for (const TTagInfo &tag : codes)
                if (!IsSeparator(tag) && !tag.Name.isEmpty())
                    ComputeStatInfo(tag, text);
        }
    });
    // The floor on the same threads: every document read and counted as Statistics
    // counts one (its segments found and ranked, no HTML), the documents shared out
    // as the count shares them, each thread making the patterns once as the count does.
    const TTagArray counted = CountedCodes(codes);
    const auto floorOn = [&](int threads) {
        return [&, threads] {
            OnThreads(int(paths.size()), threads, [&](int i) {
                thread_local std::vector<std::unique_ptr<TRegExpr>> patterns;
                if (patterns.empty())
                    for (const TTagInfo &tag : counted)
                        patterns.push_back(std::make_unique<TRegExpr>(SegmentPattern(tag)));
                const QString text = ReadDocumentText(paths[i]);
                for (auto &re : patterns) {
                    QStringList segments;
                    if (re->Exec(text))
                        do
                            if (const QString s = TrimText(re->Match(1)); !s.isEmpty())
                                segments.append(s);
                        while (re->ExecNext());
                    TEntryList entries;
                    CountFrequencies(segments, entries, "ByFreq", true);
                }
            });
        };
    };
    if (profile == "report") {
        const TStudy s = CountStudy(codes, paths);
        const double html = medianMs(runs, [&] { WriteStudyReport(s, tmp.filePath("study.tpl"), tmp.filePath("study.htm")); });
        const double csv = medianMs(runs, [&] { FormatStudyCsv(s); });
        std::printf("study.htm: %.1f ms, study.csv's bytes: %.1f ms\n", html, csv);
        return 0;
    }
    if (profile == "size") {
        const TStudy s = CountStudy(codes, paths);
        qsizetype segments = 0, distinct = 0;
        for (const TStudyCode &c : s.Codes)
            segments += c.SegmentCount, distinct += c.Segments.size();
        std::printf("%lld segments, %lld distinct\n", (long long)segments, (long long)distinct);
        return 0;
    }
    if (profile == "turns") {
        const std::vector<double> ms = takingTurns(runs, {floorOn(0), [&] { CountStudy(codes, paths); }});
        std::printf("floor %.1f ms, count %.1f ms on every core: %.2f x\n", ms[0], ms[1], ms[1] / ms[0]);
        return 0;
    }
    if (profile == "floor" || profile == "count") {
        for (int threads : {1, 0}) {
            const double cpu0 = cpuMs();
            const double ms = profile == "floor" ? medianMs(runs, floorOn(threads))
                                                 : medianMs(runs, [&] { CountStudy(codes, paths, {}, threads); });
            std::printf("%s on %d: %.1f ms, cpu %.1f ms a run\n", qPrintable(profile), threads, ms,
                        (cpuMs() - cpu0) / runs);
        }
        return 0;
    }
    std::vector<double> ms;
    if (profile == "study") {
        TStudyFile study;
        study.FilePath = tmp.filePath("study.vstudy");
        study.CodeList = "codes.ini";
        for (const QString &p : paths)
            study.AddDocument(p);
        WriteStudy(study, study.FilePath);
        TStudyWindow::SetSettingsFile(tmp.filePath("settings.ini"));
        TForm1 form;
        form.show();
        TStudyDocumentsModel &model = form.StudyWindow().Model();
        TDialogScript script;
        script.confirm = [](const QString &) { return TAnswer::Yes; }; // the study's files
        script.message = [](const QString &, bool) {};
        SetDialogScript(&script);
        Viewer viewer;
        QDesktopServices::setUrlHandler("file", &viewer, "open");
        SetReportViewerCheck([] { return true; });
        const auto openStudy = [&](const QString &file) {
            model.Clear();
            form.OpenFiles({file});
            while (model.Counting())
                app.processEvents(QEventLoop::WaitForMoreEvents);
        };
        const auto open = [&] { openStudy(study.FilePath); };
        // What any study takes, whatever its size: a study of one document.
        TStudyFile one = study;
        one.Documents = {study.Documents.first()};
        WriteStudy(one, tmp.filePath("one.vstudy"));
        QDir().mkpath(tmp.filePath("out"));
        QAction *command = Child<QMenu>(form, "mnuStudy")->findChild<QAction *>(QStringLiteral("actStudyStatistics"));
        const std::vector<double> ms =
            takingTurns(runs, {[&] { CountStudy(codes, paths); }, open, [&] { command->trigger(); },
                               [&] { RunHeadless({"statistics", study.FilePath, {}, {}, {}, tmp.filePath("out")}); }});
        // Measured once the commands' leftovers are freed (on the global pool), and
        // after a first opening, so that only what the study holds counts.
        open();
        openStudy(one.FilePath);
        model.EndWorkers();
        QThreadPool::globalInstance()->waitForDone();
        const double before = residentKb(), heapBefore = heapKb();
        open();
        model.EndWorkers();
        QThreadPool::globalInstance()->waitForDone();
        const double after = residentKb(), heapAfter = heapKb();
        QDesktopServices::unsetUrlHandler("file");
        SetDialogScript(nullptr);
        std::printf("%d documents of %d characters (%.1f MB of files), %d runs, %d cores, median ms\n", documents,
                    size, double(bytes) / 1e6, runs, QThread::idealThreadCount());
        std::printf("CountStudy on every core, read and counted once:   %8.1f\n", ms[0]);
        std::printf("the study opened, the documents pane filled:       %8.1f  %.2f x the count\n", ms[1], ms[1] / ms[0]);
        std::printf("Statistics over Documents in the window:           %8.1f\n", ms[2]);
        std::printf("the same without a window (statistics):            %8.1f  %.2f x the window's\n", ms[3],
                    ms[3] / ms[2]);
        const int more = std::max(1, documents - 1);
        std::printf("memory of the open study beyond one of one document: heap in use %.0f KB, %.2f KB a document; "
                    "resident %.0f KB, %.2f KB a document\n",
                    heapAfter - heapBefore, (heapAfter - heapBefore) / more, after - before, (after - before) / more);
        std::printf("study.csv %s without a window\n",
                    readFile(tmp.filePath("study.csv")) == readFile(tmp.filePath("out/study.csv")) ? "is the same"
                                                                                                   : "DIFFERS");
        return 0;
    }
    TForm1 form;
    form.show();
    TDialogScript script;
    int dialog = 0;
    script.fileDialog = [&](TFileDialog &d) {
        d.FileNames = dialog++ % 2 == 0 ? paths : QStringList{tmp.filePath("codes.ini")};
        d.FileName = d.FileNames.first();
        return true;
    };
    QString message;
    {
        ScriptedStudy study(paths, tmp.filePath("codes.ini"));
        QAction *command = study.Command("actStudyStatistics");
        // Taking turns run by run, so that all see the same load on a shared machine.
        ms = takingTurns(runs, {floorOn(1), [&] { CountStudy(codes, paths, {}, 1); }, floorOn(0),
                                [&] { CountStudy(codes, paths); }, [&] { command->trigger(); }});
        message = study.message;
    }
    const double floorOne = ms[0], one = ms[1], floor = ms[2], counting = ms[3], whole = ms[4];

    // The reports the command wrote last (counted on every core) against those of the
    // documents counted one by one on this thread.
    TStudyCounter oneByOne(codes);
    for (const QString &p : paths)
        oneByOne.AddDocument(p, ReadDocumentText(p));
    const TStudy byOne = oneByOne.Result();
    WriteStudyReport(byOne, tmp.filePath("study.tpl"), tmp.filePath("one.htm"));
    const bool sameCsv = readFile(tmp.filePath("study.csv")) == FormatStudyCsv(byOne);
    const bool sameHtml = readFile(tmp.filePath("study.htm")) == readFile(tmp.filePath("one.htm"));

    const int cores = QThread::idealThreadCount();
    std::printf("%d documents of %d characters (%.1f MB of files), %d runs, %d cores, median ms\n", documents,
                size, double(bytes) / 1e6, runs, cores);
    std::printf("one after another, each document as Statistics counts it:  %8.1f\n", bound);
    std::printf("floor on 1 thread, documents read and counted:               %8.1f\n", floorOne);
    std::printf("floor on %2d threads:                                        %8.1f  (%.2f x faster)\n", cores,
                floor, floorOne / floor);
    std::printf("CountStudy on 1 thread:                                     %8.1f  %.2f x its floor\n", one,
                one / floorOne);
    std::printf("CountStudy on %2d threads:                                   %8.1f  %.2f x its floor, %.2f x faster "
                "than on 1\n",
                cores, counting, counting / floor, one / counting);
    // The command always counts on every core: on one it would take at least the count on one.
    std::printf("Statistics over Documents, whole command with reports:     %8.1f  %.2f x the floor, %.2f x faster "
                "than the count on 1  (%s)\n",
                whole, whole / floor, one / whole, qPrintable(message));
    std::printf("study.csv on every core %s the one of the documents counted one by one\n",
                sameCsv ? "equals" : "DIFFERS FROM");
    std::printf("study.htm on every core %s the one of the documents counted one by one\n",
                sameHtml ? "equals" : "DIFFERS FROM");
    return 0;
}

#include "StudyBench.moc"
