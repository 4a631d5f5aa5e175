// Pseudonymising a study: a key of 500 entries put to 1000 transcripts of 200 KB
// (new copies written), against reading and decoding the same files on every core,
// measured taking turns in one run. Target: at most 1.5 times the reading.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Workload.h"
#include "formats/TextFile.h"
#include "pseudonyms/Pseudonymise.h"
#include "study/Study.h"
#include "study/StudyFile.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = BenchOption(args, "--runs", 3, 1), documents = BenchOption(args, "--documents", 1000, 1),
              size = BenchOption(args, "--size", 200000, 1000), entries = BenchOption(args, "--entries", 500, 1);
    QTemporaryDir tmp;
    const QString root = tmp.path() + u'/';
    TPseudonymKey key;
    for (int i = 0; i < entries; ++i)
        key.append({QStringLiteral("Person%1 Family%2").arg(i).arg(i % 37), QStringLiteral("[P%1]").arg(i), i % 3 == 0});
    // The workload's text with a few of the key's names in every line block.
    const Workload w = MakeWorkload(size);
    TStudyFile study;
    study.FilePath = root + QStringLiteral("study.vstudy");
    for (int d = 0; d < documents; ++d) {
        QString text = w.text;
        for (qsizetype at = 0, n = d; (at = text.indexOf(QStringLiteral("\r\n"), at + 2000)) > 0; ++n)
            text.insert(at, u' ' + key[int(n % entries)].Original);
        const QString path = root + QStringLiteral("docs/d%1.txt").arg(d);
        QDir().mkpath(root + QStringLiteral("docs"));
        WriteWholeFile(path, text.toUtf8());
        study.AddDocument(path);
    }
    WriteStudy(study, study.FilePath);
    const QStringList paths = study.DocumentPaths();

    std::vector<double> readMs, applyMs;
    int places = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        OnThreads(int(paths.size()), 0, [&](int i) { (void)DecodeTextFile(ReadWholeFile(paths[i])).size(); });
        readMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const TPseudonymPlan plan = PlanPseudonyms(key, StudyJob(study.FilePath));
        const double planned = double(t.nsecsElapsed()) / 1e6;
        WriteCopies(plan, root + QStringLiteral("out%1").arg(r));
        places = int(plan.Places().size());
        applyMs.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("run %d: planned in %.1f ms, written in %.1f ms\n", r + 1, planned, applyMs.back() - planned);
        QDir(root + QStringLiteral("out%1").arg(r)).removeRecursively();
    }
    std::sort(readMs.begin(), readMs.end());
    std::sort(applyMs.begin(), applyMs.end());
    const double read = readMs[readMs.size() / 2], apply = applyMs[applyMs.size() / 2];
    std::printf("documents %d x %d chars, key %d entries, %d places\n", documents, size, entries, places);
    std::printf("reading   %9.1f ms\napplying  %9.1f ms  (%.2f x reading; target <= 1.50)\n", read, apply, apply / read);
    return 0;
}
