#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/Application.h"
#include "headless/CommandLine.h"
#include "app/Dialogs.h"
#include "headless/Headless.h"
#include "app/Resources.h"
#include "app/Unit1.h"
#include "app/WindowState.h"
#include "codelist/TagInfo.h"
#include "patterns/RegExpr.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

namespace {

void print(FILE *to, const QString &text)
{
    std::fputs(qPrintable(text.endsWith('\n') ? text : text + '\n'), to);
    std::fflush(to);
}

// A pattern fault shows only when Auto Code runs; the check finds it beforehand.
bool patternsCompile(const TTagArray &tags)
{
    bool ok = true;
    for (const TTagInfo &tag : tags) {
        if (tag.RegExpr.trimmed().isEmpty())
            continue;
        try {
            TRegExpr(FromAnsi(tag.RegExpr)).Exec(QString());
        } catch (const ERegExpr &e) {
            print(stderr,
                  QStringLiteral("The pattern of the code \"%1\" is faulty: %2").arg(FromAnsi(tag.Name), e.message()));
            ok = false;
        }
    }
    return ok;
}

// --check: the files are opened as usual, but every message goes to standard
// error and the program reports where its files are and quits. An installation
// is tried this way without a display. Any message, and a file named that did not
// open, fails the check.
int check(TForm1 &form, const TCommandLine &line)
{
    bool failed = false;
    TDialogScript script;
    script.fileDialog = [](TFileDialog &) { return false; };
    script.message = [&](const QString &text, bool) {
        print(stderr, text);
        failed = true;
    };
    script.confirm = [](const QString &) { return TAnswer::No; };
    SetDialogScript(&script);
    for (const QString &path : line.refused)
        ShowMessage(RefusedFileMessage(path));
    // The window takes a missing code list for an empty one.
    for (const QString &path : line.files) {
        if (IsCodeListPath(path) && !QFileInfo(path).isFile()) {
            print(stderr, QStringLiteral("Cannot open file \"%1\".").arg(path));
            failed = true;
        }
    }
    form.OpenFiles(line.files);
    const auto codeList = std::find_if(line.files.begin(), line.files.end(), IsCodeListPath);
    if (codeList != line.files.end() && form.State().CodeListName() != QFileInfo(*codeList).fileName())
        failed = true;
    if (!patternsCompile(Tags))
        failed = true;
    for (const char *name : {"default.ico", "result.tpl"}) {
        const QString path = FixedFile(QLatin1String(name));
        const bool found = QFileInfo(path).isFile();
        print(stdout, QStringLiteral("%1: %2%3").arg(QLatin1String(name), path, found ? "" : " (missing)"));
        failed = failed || !found;
    }
    for (const char *name : {"backup.tmp", "result.htm", "result.csv"})
        print(stdout, QStringLiteral("%1: %2").arg(QLatin1String(name), OutputFile(QLatin1String(name))));
    print(stdout, QStringLiteral("start folder: %1").arg(StartDir()));
    print(stdout, QStringLiteral("save folder: %1").arg(SaveDir(form.State().DocumentPath())));
    print(stdout, QStringLiteral("panels: %1 | %2 | %3").arg(form.State().StateWord(), form.State().CodeListName(), form.State().DocumentPanel()));
    print(stdout, QStringLiteral("encoding: %1").arg(form.Encoding()));
    SetDialogScript(nullptr);
    return failed ? 1 : 0;
}

int runHeadless(const TCommandLine &line)
{
    THeadlessRun run;
    run.command = line.command;
    run.output = line.output;
    run.attributes = line.attributes;
    for (const QString &path : line.refused) {
        print(stderr, RefusedFileMessage(path));
        return 1;
    }
    for (const QString &path : line.files) {
        if (IsStudyPath(path) && run.study.isEmpty())
            run.study = path;
        else if (IsCodeListPath(path) && run.codeList.isEmpty())
            run.codeList = path;
        else if (IsDocumentPath(path))
            run.documents << path;
    }
    if (!run.study.isEmpty() && !run.documents.isEmpty()) {
        print(stderr, QStringLiteral("Name a study or documents, not both."));
        return 1;
    }
    return RunHeadless(run);
}

} // namespace

int main(int argc, char **argv)
{
    TCommandLine line;
    {
        // No window system yet: help, version and a mistyped option need none.
        QCoreApplication core(argc, argv);
        line = ParseCommandLine(core.arguments());
    }
    switch (line.action) {
    case TCommandLine::Help:
    case TCommandLine::Version:
        print(stdout, line.text);
        return 0;
    case TCommandLine::Error:
        print(stderr, line.text);
        return 1;
    case TCommandLine::Headless: {
        // A command over files needs no display either.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        // The same name as the window's, so that the same fixed files are found.
        app.setApplicationName(AppTitle);
        return runHeadless(line);
    }
    case TCommandLine::Check:
        // The check shows no window, so it needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        break;
    case TCommandLine::Run:
        // Told plainly instead of the toolkit's abort (over ssh without X forwarding).
        if (!DisplayAvailable(line)) {
            print(stderr, QStringLiteral("%1 needs a display to show its window; --check, --help and --version "
                                         "work without one.")
                              .arg(AppTitle));
            return 1;
        }
        break;
    }

    TApplication app(argc, argv);
    EnsureResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/velmora-%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);
    // A check opens the files as the window would, but leaves the user's settings
    // (recent files, the window's layout) as they were.
    QTemporaryDir checkSettings;
    if (line.action == TCommandLine::Check)
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, checkSettings.path());
    TForm1 form;
    if (line.action == TCommandLine::Check)
        return check(form, line);
    // Restored, the window is centred; it starts maximised.
    if (QScreen *screen = app.primaryScreen()) {
        QRect r = form.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        form.move(r.topLeft());
    }
    form.showMaximized();
    // Once the window is up, so that a message shows over it.
    if (!line.files.isEmpty() || !line.refused.isEmpty())
        QTimer::singleShot(0, &form, [&form, line] {
            for (const QString &path : line.refused)
                ShowMessage(RefusedFileMessage(path));
            form.OpenFiles(line.files);
        });
    return app.exec();
}
