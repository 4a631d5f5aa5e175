// Soak run: one process, a 1 MB coded transcript, 1000 manual codings, 50 Auto Code
// runs and 50 Statistics runs through the real main window, then a 100 MB text.
// Prints resident memory after each phase and fails when it keeps growing.
// Run it under the sanitized build so LeakSanitizer checks every allocation.
// --quick: a few of each on a 100 kB text, no 100 MB text and no memory check;
// ctest runs it to show that no step waits for a person.
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QUrl>

#include <cstdio>
#include <deque>

#include "Child.h"
#include "TestSupport.h"
#include "Workload.h"
#include "platform/ReportViewer.h"
#include "app/Dialogs.h"
#include "app/Unit1.h"
#include "codelist/TagInfo.h"
#include "stats/Statistics.h"

namespace {

// Resident memory of this process in kB, taken from the VmRSS line of /proc/self/status, or -1
// when the file cannot be opened or has no such line. "VmRSS:   123456 kB" loses its six-character
// label, is trimmed and yields its first word, 123456.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Stands in for the system's viewer, so Statistics opens nothing.
class Viewer : public QObject {
    Q_OBJECT
public:
    int opened = 0;
public slots:
    // Called by name through the URL handler set in main, so it has to stay a slot with this name
    // and a QUrl parameter; a rename would show only at run time.
    void open(const QUrl &) { ++opened; }
};

// No step may wait for a person: a modal dialog the script does not answer (a
// command's own, such as the memo editor) is closed as soon as it shows, and the
// run fails naming it.
class DialogGuard : public QObject {
public:
    QStringList shown;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *d = qobject_cast<QDialog *>(watched); d && d->windowModality() != Qt::NonModal) {
                shown << (d->windowTitle().isEmpty() ? QString::fromLatin1(d->metaObject()->className()) : d->windowTitle());
                QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
            }
        return false;
    }
};

QElapsedTimer clock_;

void report(const char *phase)
{
    std::printf("%-34s %8ld kB  %6.1f s\n", phase, residentKb(), clock_.elapsed() / 1000.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto settings = SettingsApart();
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const int codings = quick ? 30 : 1000, runs = quick ? 3 : 50;
    DialogGuard guard;
    app.installEventFilter(&guard);
    clock_.start();
    int failures = 0;
    {
        ScratchDir dir;
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/default.ico"), dir.path("default.ico"));
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/result.tpl"), dir.path("result.tpl"));
        const Workload work = MakeWorkload(quick ? 100'000 : 1'000'000);
        QByteArray doc("\xFF\xFE");
        doc.append(reinterpret_cast<const char *>(work.text.utf16()), work.text.size() * 2);
        WriteBytes(dir.path("doc.txt"), doc);
        WriteBytes(dir.path("codes.ini"), work.codeList);

        std::deque<QString> answers;
        QStringList messages;
        TDialogScript script;
        script.fileDialog = [&](TFileDialog &d) {
            if (answers.empty())
                return false;
            d.FileName = answers.front();
            d.FilterIndex = 1;
            answers.pop_front();
            return true;
        };
        script.message = [&](const QString &text, bool) { messages << text; };
        script.confirm = [](const QString &) { return TAnswer::No; };
        SetDialogScript(&script);
        Viewer viewer;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &viewer, "open");
        SetReportViewerCheck([] { return true; });
        {
            TForm1 form;
            form.resize(800, 600);
            form.show();
            auto openDoc = [&] {
                answers.push_back(dir.path("doc.txt"));
                form.btnOpenClick();
            };
            openDoc();
            answers.push_back(dir.path("codes.ini"));
            form.btnLoadTagClick();
            report(quick ? "opened 100 kB, codes loaded" : "opened 1 MB, codes loaded");
            if (Tags.isEmpty()) {
                std::printf("no codes loaded\n");
                return 1;
            }

            // Manual codings spread over the document, every code in turn. Items that
            // open a dialog of their own ("Memo…") are no coding and are left out.
            QList<QAction *> items;
            for (QAction *a : Child<QMenu>(form, "PopMenu")->actions())
                if (!a->isSeparator() && !a->text().endsWith(u'\u2026'))
                    items << a;
            unsigned seed = 12345;
            QList<long> after;
            for (int i = 0; i < codings; ++i) {
                seed = seed * 1103515245u + 12345u;
                const int len = form.Editor().TextLength();
                const int start = int((seed >> 4) % unsigned(std::max(1, len - 40)));
                form.Editor().Select(start, 1 + int(seed % 30));
                items[i % items.size()]->trigger();
                if (i == 99 || i == 999)
                    report(i == 99 ? "100 manual codings" : "1000 manual codings");
            }

            // Auto Code on a freshly opened document each time, so every run does the
            // same work and memory should not move.
            for (int i = 1; i <= runs; ++i) {
                openDoc();
                form.btnAutoTagClick();
                if (i == 1 || i == 10 || i == runs) {
                    report(qPrintable(QStringLiteral("Auto Code run %1").arg(i)));
                    after << residentKb();
                }
            }
            for (int i = 1; i <= runs; ++i) {
                form.btnStatClick();
                if (i == 1 || i == 10 || i == runs) {
                    report(qPrintable(QStringLiteral("Statistics run %1").arg(i)));
                    after << residentKb();
                }
            }
            if (viewer.opened != runs) {
                std::printf("Statistics opened %d reports of %d\n", viewer.opened, runs);
                ++failures;
            }
            // Memory after run 10 against run 50, per loop: more than 10% (and 20 MB)
            // growth over 40 identical runs is a leak.
            for (int k = 0; k < 2 && !quick; ++k) {
                const long at10 = after[k * 3 + 1], at50 = after[k * 3 + 2];
                if (at50 - at10 > std::max(at10 / 10, 20'000L)) {
                    std::printf("memory grows: %ld kB after run 10, %ld kB after run 50\n", at10, at50);
                    ++failures;
                }
            }

            // A 100 MB text opened in the editor.
            if (!quick && !qEnvironmentVariableIsSet("VELMORA_SOAK_NO_BIG")) {
                const QByteArray line = "A line of a long transcript, with some words in it, and an end.\r\n";
                QByteArray big;
                big.reserve(100'000'000 + line.size());
                while (big.size() < 100'000'000)
                    big += line;
                WriteBytes(dir.path("big.txt"), big);
                const qsizetype bigSize = big.size();
                big = QByteArray();
                messages.clear();
                answers.push_back(dir.path("big.txt"));
                form.btnOpenClick();
                report("opened 100 MB text");
                if (!messages.isEmpty() || form.Editor().TextLength() < bigSize - bigSize / 100) {
                    std::printf("100 MB text: %lld characters, %lld messages\n",
                                qlonglong(form.Editor().TextLength()), qlonglong(messages.size()));
                    ++failures;
                }
            }
        }
        for (const QString &title : guard.shown) {
            std::printf("a dialog waited for an answer: %s\n", qPrintable(title));
            ++failures;
        }
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        SetDialogScript(nullptr);
        Tags.clear();
        TagIniFile.reset();
        Stats.clear();
    }
    report(failures ? "FAILED" : "done");
    return failures ? 1 : 0;
}

#include "soak.moc"
