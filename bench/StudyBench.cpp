// Statistics over Documents as the user triggers it (both dialogs answered by a
// script, reports written, the time message) on 1000 generated transcripts of 200 000
// characters, against
// - the parallel floor: every document read as Open File reads it and every code's
//   segments found (ExtractSegments), on as many threads as the count uses, no report;
// - the count itself (CountStudy) on one thread and on every core;
// - counting the documents one after another as Statistics counts one
//   (ComputeStatInfo of every code), as the earlier bound.
//
// With --profile study: a study of the documents opened in the window until the
// documents pane has every count, against counting them once on every core
// (CountStudy); the memory the open study takes a document; and the headless
// Statistics over Documents against the same command in the window.
//
//   QT_QPA_PLATFORM=offscreen velmora_study_bench [--runs N] [--documents N] [--size CHARS]
//     [--profile floor|count|turns|report|size|study]
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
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
#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/Headless.h"
#include "app/StudyWindow.h"
#include "app/Unit1.h"
#include "codelist/TagInfo.h"
#include "coding/RegExpr.h"
#include "platform/DocumentText.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "stats/Statistics.h"
#include "study/Study.h"
#include "study/StudyDocuments.h"
#include "study/StudyFile.h"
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

} // namespace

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
