// Renaming a code over a study: 1000 transcripts of 200 KB with a list of 50 codes.
// The preview against reading and searching the same files for the code's tags,
// the change (checks, restore point, new files put in place) against reading,
// rewriting and writing them once; every bound on every core, taking turns with
// the program in one run. Targets: preview at most 1.2 x, change at most 1.5 x.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Workload.h"
#include "codelist/CodeListFile.h"
#include "formats/IniFile.h"
#include "formats/TextFile.h"
#include "recode/DocumentChanges.h"
#include "study/Study.h"

namespace {

// Builds both tags from the bare tag name: code("Kin", "kin") gives <kin> and </kin>.
TTagInfo code(const QByteArray &name, const QByteArray &tag)
{
    TTagInfo t;
    t.Name = name;
    t.BeginTag = '<' + tag + '>';
    t.EndTag = "</" + tag + '>';
    return t;
}

// Takes the vector by value, so sorting leaves the caller's run order alone. It must not be empty.
// With 3 runs it picks index 1, the true middle; with 2 runs it also picks index 1, the larger
// value, without averaging.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QGuiApplication is constructed, since Qt picks its platform plugin there. A
    // value already set in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = BenchOption(args, "--runs", 3, 1), documents = BenchOption(args, "--documents", 1000, 1),
              size = BenchOption(args, "--size", 200000, 1000);
    QTemporaryDir tmp;
    const QString root = tmp.path() + u'/';
    // The workload's 20 codes and 30 more that no document uses.
    const Workload w = MakeWorkload(size);
    // arg() fills every %1 in the entry, so i = 7 gives [Extra7] with <x7> and </x7>, and no two
    // added codes share a name or tag.
    QByteArray list = w.codeList;
    for (int i = 0; i < 30; ++i)
        list += QStringLiteral("[Extra%1]\r\nbegin=<x%1>\r\nend=</x%1>\r\n\r\n").arg(i).toUtf8();
    const QString codeList = root + QStringLiteral("codes.ini");
    WriteWholeFile(codeList, list);
    QStringList paths;
    QDir().mkpath(root + QStringLiteral("docs"));
    const QByteArray bytes = w.text.toUtf8();
    for (int d = 0; d < documents; ++d) {
        paths << root + QStringLiteral("docs/d%1.txt").arg(d);
        WriteWholeFile(paths.back(), bytes);
    }
    TTagArray tags;
    ReadTagList(TIniFile(codeList), tags);

    // Each run renames the code with the most segments there and, the next run, back.
    const TTagInfo a = code("Family", "family"), b = code("Kin", "kin");
    std::vector<double> readMs, previewMs, rewriteMs, changeMs;
    int changed = 0;
    for (int r = 0; r < runs; ++r) {
        TCodeChange change;
        change.What = TCodeChange::Rename;
        // The files on disk carry over from run to run, so the direction has to alternate: run 0
        // turns Family into Kin, run 1 finds Kin and turns it back. Repeating one direction would
        // leave the second run no tags to rename.
        change.Code = r % 2 ? b : a;
        change.Other = r % 2 ? a : b;
        const QString from = QString::fromUtf8(change.Code.BeginTag), fromEnd = QString::fromUtf8(change.Code.EndTag);
        const QString to = QString::fromUtf8(change.Other.BeginTag), toEnd = QString::fromUtf8(change.Other.EndTag);

        QElapsedTimer t;
        t.start();
        // One slot per document, sized beforehand, so the threads write to separate elements and
        // need no lock.
        std::vector<int> found(size_t(paths.size()));
        OnThreads(int(paths.size()), 0, [&](int i) {
            const QString text = DecodeTextFile(ReadWholeFile(paths[i]));
            // Opening and closing tags both count, so one complete segment adds 2.
            found[size_t(i)] = int(text.count(from) + text.count(fromEnd));
        });
        readMs.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        // Kept for ApplyChange below, so it has to be computed while the files still hold the old
        // tags.
        const std::vector<TDocumentPreview> preview = PreviewChange(change, paths);
        previewMs.push_back(double(t.nsecsElapsed()) / 1e6);

        // The rewritten copies go to a separate folder, leaving the documents as the preview saw
        // them. The folder is made before the clock restarts and removed after it is read, so
        // neither is timed.
        const QString out = root + QStringLiteral("out/");
        QDir().mkpath(out);
        t.restart();
        OnThreads(int(paths.size()), 0, [&](int i) {
            QString text = DecodeTextFile(ReadWholeFile(paths[i]));
            text.replace(from, to).replace(fromEnd, toEnd);
            WriteWholeFile(out + QString::number(i), text.toUtf8());
        });
        rewriteMs.push_back(double(t.nsecsElapsed()) / 1e6);
        QDir(out).removeRecursively();

        // The code list is read and edited in memory before the clock restarts; the timed call
        // receives its finished bytes.
        TCodeListFile file = TCodeListFile::Read(codeList);
        ChangeCodeList(file, change, tags);
        t.restart();
        const QString point = ApplyChange(change, preview, {{codeList, file.Bytes()}}, RestoreBase(root));
        changeMs.push_back(double(t.nsecsElapsed()) / 1e6);
        QDir(point).removeRecursively();
        // The next run passes tags to ChangeCodeList, so they must match the list as it now stands
        // on disk.
        ReadTagList(TIniFile(codeList), tags);

        changed = 0;
        for (const TDocumentPreview &p : preview)
            changed += p.Tags;
        int counted = 0;
        for (int n : found)
            counted += n;
        // A mismatch is only printed; the run goes on and the exit code stays 0.
        if (counted != changed)
            std::printf("run %d: the preview counts %d tags, the bound %d\n", r + 1, changed, counted);
        std::printf("run %d: read %.1f ms, preview %.1f ms, rewrite %.1f ms, change %.1f ms\n", r + 1, readMs.back(),
                    previewMs.back(), rewriteMs.back(), changeMs.back());
    }
    // Each series gets its own median, so the ratios below compare medians that may come from
    // different runs.
    const double read = median(readMs), preview = median(previewMs), rewrite = median(rewriteMs),
                 change = median(changeMs);
    std::printf("documents %d x %d chars, %d codes, %d tags renamed\n", documents, size, int(tags.size()), changed);
    std::printf("reading and searching %9.1f ms\npreview               %9.1f ms  (%.2f x; target <= 1.20)\n", read,
                preview, preview / read);
    std::printf("rewriting             %9.1f ms\nchange                %9.1f ms  (%.2f x; target <= 1.50)\n", rewrite,
                change, change / rewrite);
    return 0;
}
