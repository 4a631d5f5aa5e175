// Pseudonymising a study: a key of 500 entries put to 1000 transcripts of 200 KB
// (new copies written), against the least the same work can cost: every file read,
// decoded, its tags found, searched once for the whole key, replaced, encoded, written and flushed
// on every core, then renamed. Measured taking turns in one run. Target: at most
// 1.5 times that bound. Reading alone is printed beside it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "Workload.h"
#include "formats/TextFile.h"
#include "pseudonyms/Matcher.h"
#include "pseudonyms/Pseudonymise.h"
#include "study/Agreement.h"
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

    // The bound: one pass of the key's pattern per file and a flushed write on
    // every core, all written before the first rename.
    const TPseudonymMatcher matcher(key);
    auto bound = [&](const QString &out) {
        QDir().mkpath(out);
        std::vector<std::unique_ptr<TStagedFile>> staged(size_t(paths.size()));
        const int count = int(paths.size()), workers = std::min(count, std::max(1, QThread::idealThreadCount()));
        std::atomic<int> next{0};
        OnThreads(workers, workers, [&](int) {
            TUncoder tags(AngleTags());
            for (int i = next++; i < count; i = next++) {
                const QString text = DecodeTextFile(ReadWholeFile(paths[i]));
                const std::vector<char> isTag = tags.Tags(text);
                const std::vector<bool> skip(isTag.begin(), isTag.end());
                QString replaced;
                replaced.reserve(text.size());
                qsizetype at = 0;
                for (const TKeyMatch &m : matcher.Find(text, &skip)) {
                    replaced += QStringView(text).mid(at, m.Begin - at);
                    replaced += key[m.Entry].Replacement;
                    at = m.End;
                }
                replaced += QStringView(text).mid(at);
                staged[size_t(i)] =
                    std::make_unique<TStagedFile>(out + QStringLiteral("/d%1.txt").arg(i), replaced.toUtf8());
            }
        });
        for (auto &f : staged)
            f->Commit();
    };
    std::vector<double> readMs, boundMs, applyMs;
    int places = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        OnThreads(int(paths.size()), 0, [&](int i) { (void)DecodeTextFile(ReadWholeFile(paths[i])).size(); });
        readMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        bound(root + QStringLiteral("bound%1").arg(r));
        boundMs.push_back(double(t.nsecsElapsed()) / 1e6);
        QDir(root + QStringLiteral("bound%1").arg(r)).removeRecursively();
        t.restart();
        const TPseudonymPlan plan = PlanPseudonyms(key, StudyJob(study.FilePath));
        const double planned = double(t.nsecsElapsed()) / 1e6;
        WriteCopies(plan, root + QStringLiteral("out%1").arg(r));
        places = int(plan.Places().size());
        applyMs.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("run %d: planned in %.1f ms, written in %.1f ms\n", r + 1, planned, applyMs.back() - planned);
        QDir(root + QStringLiteral("out%1").arg(r)).removeRecursively();
    }
    for (std::vector<double> *v : {&readMs, &boundMs, &applyMs})
        std::sort(v->begin(), v->end());
    const double read = readMs[readMs.size() / 2], least = boundMs[boundMs.size() / 2],
                 apply = applyMs[applyMs.size() / 2];
    std::printf("documents %d x %d chars, key %d entries, %d places\n", documents, size, entries, places);
    std::printf("reading   %9.1f ms\nbound     %9.1f ms  (read, tags, one pass, replaced, written, flushed, renamed)\n"
                "applying  %9.1f ms  (%.2f x bound; target <= 1.50)\n", read, least, apply, apply / least);
    return 0;
}
