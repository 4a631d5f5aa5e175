// Statistics over Documents as the user triggers it (both dialogs answered by a
// script, reports written, the time message) on 50 generated transcripts of 200 KB,
// against counting the same documents one after another as Statistics counts one:
// each read as Open File reads it and every code counted (ComputeStatInfo).
//
//   QT_QPA_PLATFORM=offscreen velmora_study_bench [--runs N] [--documents N] [--size CHARS]
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "Workload.h"
#include "../tests/Child.h"
#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/Unit1.h"
#include "codelist/TagInfo.h"
#include "platform/DocumentText.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "stats/Statistics.h"
#include "study/Study.h"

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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    int runs = 5, documents = 50, size = 200000;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        if (args[i] == "--documents")
            documents = std::max(1, args[i + 1].toInt());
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
        paths << tmp.filePath(QStringLiteral("doc%1.txt").arg(d + 1, 2, 10, QChar('0')));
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
    // The floor of the same work: read every document and find every segment.
    const double floor = medianMs(runs, [&] {
        for (const QString &p : paths) {
            const QString text = ReadDocumentText(p);
            for (const TTagInfo &tag : codes) {
                QStringList segments;
                if (!IsSeparator(tag) && !tag.Name.isEmpty())
                    ExtractSegments(text, tag, segments);
            }
        }
    });
    const double counting = medianMs(runs, [&] { CountStudy(codes, paths); });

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
    const double whole = medianMs(runs, [&] { command->trigger(); });
    QDesktopServices::unsetUrlHandler("file");
    SetDialogScript(nullptr);

    std::printf("%d documents of %d characters (%.1f MB of files), %d runs, median ms\n", documents, size,
                double(bytes) / 1e6, runs);
    std::printf("bound, each document read and counted one after another: %8.1f\n", bound);
    std::printf("floor, each document read and its segments found:        %8.1f  %.2f x\n", floor, floor / bound);
    std::printf("CountStudy (read, count, distinct, co-occurrence):        %8.1f  %.2f x\n", counting,
                counting / bound);
    std::printf("Statistics over Documents, whole command with reports:   %8.1f  %.2f x  (%.2f x the floor; %s)\n",
                whole, whole / bound, whole / floor, qPrintable(message));
    return 0;
}

#include "StudyBench.moc"
