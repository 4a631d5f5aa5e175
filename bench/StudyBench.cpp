// Statistics over Documents as the user triggers it (both dialogs answered by a
// script, reports written, the time message) on 1000 generated transcripts of 200 000
// characters, against
// - the parallel floor: every document read as Open File reads it and every code's
//   segments found (ExtractSegments), on as many threads as the count uses, no report;
// - the count itself (CountStudy) on one thread and on every core;
// - counting the documents one after another as Statistics counts one
//   (ComputeStatInfo of every code), as the earlier bound.
//
//   QT_QPA_PLATFORM=offscreen velmora_study_bench [--runs N] [--documents N] [--size CHARS]
//     [--profile floor|count|turns|report|size|charts]
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "Workload.h"
#include "../tests/Child.h"
#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/Unit1.h"
#include "codelist/TagInfo.h"
#include "patterns/RegExpr.h"
#include "formats/DocumentText.h"
#include "formats/IniFile.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "stats/Statistics.h"
#include "study/Study.h"
#include "study/StudyCharts.h"
#include "study/StudyReport.h"

namespace {

double medianMs(int runs, const std::function<void()> &op)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        op();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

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
    int runs = 3, documents = 1000, size = 200000;
    QString profile; // floor or count: only that, on every core, for a profiler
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
    }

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
    script.message = [&](const QString &text, bool) { message = text; };
    SetDialogScript(&script);
    Viewer viewer;
    QDesktopServices::setUrlHandler("file", &viewer, "open");
    SetReportViewerCheck([] { return true; });
    QAction *command = Child<QMenu>(form, "mnuStudy")->findChild<QAction *>(QStringLiteral("actStudyStatistics"));
    // Taking turns run by run, so that all see the same load on a shared machine.
    const std::vector<double> ms = takingTurns(runs, {floorOn(1), [&] { CountStudy(codes, paths, {}, 1); },
                                                      floorOn(0), [&] { CountStudy(codes, paths); },
                                                      [&] { command->trigger(); }});
    const double floorOne = ms[0], one = ms[1], floor = ms[2], counting = ms[3], whole = ms[4];
    QDesktopServices::unsetUrlHandler("file");
    SetDialogScript(nullptr);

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
