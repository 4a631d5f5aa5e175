#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/Resources.h"
#include "app/Unit1.h"
#include "app/WindowState.h"
#include "platform/Paths.h"

namespace {

void print(FILE *to, const QString &line)
{
    std::fputs(qPrintable(line + '\n'), to);
    std::fflush(to);
}

// --check: the files are opened as usual, but every message goes to standard
// error and the program reports where its files are and quits. An installation
// is tried this way without a display.
int check(TForm1 &form, const QStringList &files)
{
    bool failed = false;
    TDialogScript script;
    script.fileDialog = [](TFileDialog &) { return false; };
    script.message = [&](const QString &text, bool error) {
        print(stderr, text);
        failed = failed || error;
    };
    script.confirm = [](const QString &) { return TAnswer::No; };
    SetDialogScript(&script);
    form.OpenFiles(files);
    for (const char *name : {"default.ico", "result.tpl"}) {
        const QString path = FixedFile(QLatin1String(name));
        const bool found = QFileInfo(path).isFile();
        print(stdout, QStringLiteral("%1: %2%3").arg(QLatin1String(name), path, found ? "" : " (missing)"));
        failed = failed || !found;
    }
    for (const char *name : {"backup.tmp", "result.htm", "result.csv"})
        print(stdout, QStringLiteral("%1: %2").arg(QLatin1String(name), OutputFile(QLatin1String(name))));
    print(stdout, QStringLiteral("start folder: %1").arg(StartDir()));
    print(stdout, QStringLiteral("panels: %1 | %2 | %3").arg(form.State().StateWord(), form.State().CodeListName(), form.State().DocumentPanel()));
    print(stdout, QStringLiteral("encoding: %1").arg(form.Encoding()));
    SetDialogScript(nullptr);
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.setApplicationVersion(QStringLiteral("1.1"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Qualitative analysis of texts. A document (.txt, .rtf) given is opened as Open File would; "
        "a code list (.ini) given after or with it is loaded as Code List would."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption checkOption(
        QStringLiteral("check"),
        QStringLiteral("Open the files, print where the program's own files are found and written, then quit; "
                       "messages go to standard error, and an error gives exit status 1."));
    parser.addOption(checkOption);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("A document and a code list (.ini)."),
                                 QStringLiteral("[document] [codelist.ini]"));
    parser.process(app);
    QStringList files;
    for (const QString &arg : parser.positionalArguments())
        files << QFileInfo(arg).absoluteFilePath();

    EnsureResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/velmora-%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);
    TForm1 form;
    if (parser.isSet(checkOption))
        return check(form, files);
    // Restored, the window is centred; it starts maximised.
    if (QScreen *screen = app.primaryScreen()) {
        QRect r = form.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        form.move(r.topLeft());
    }
    form.showMaximized();
    // Once the window is up, so that an error shows over it.
    if (!files.isEmpty())
        QTimer::singleShot(0, &form, [&form, files] { form.OpenFiles(files); });
    return app.exec();
}
