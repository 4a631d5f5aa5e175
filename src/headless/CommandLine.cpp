/*
 * Turns the program's arguments into one TCommandLine and sorts named paths by what the program
 * can do with them. Parsing only records: a bad command line comes back as the Error action with a
 * text, help and version as text for the caller to print, and no named file is opened. Named files
 * are split into accepted and refused ones, while a command word switches the whole result to the
 * Headless action. DisplayAvailable works on the parsed result and the environment together, so it
 * comes after ParseCommandLine.
 */
#include "headless/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "formats/DocumentFormats.h"
#include "headless/Headless.h"
#include "velmora/Version.h"

namespace {

// The suffixes come without their dot, so txt and rtf become ".txt, .rtf".
QString suffixList()
{
    QStringList shown;
    for (const QString &s : DocumentSuffixes())
        shown << '.' + s;
    return shown.join(QLatin1String(", "));
}

} // namespace

bool IsDocumentPath(const QString &path) { return DocumentFormatOf(path) != nullptr; }

// suffix() is what follows the last dot: "codes.old.INI" is a code list, "codes.ini.bak" is not.
// The file need not exist.
bool IsCodeListPath(const QString &path) { return QFileInfo(path).suffix().toLower() == QLatin1String("ini"); }
bool IsStudyPath(const QString &path) { return QFileInfo(path).suffix().toLower() == QLatin1String("vstudy"); }

QString RefusedFileMessage(const QString &path)
{
    // One arg() call with all three texts fills the places in a single pass, so a "%2" inside the
    // path is shown as it is.
    return QStringLiteral("\"%1\" is not opened: %2 opens documents (%3) and code lists (.ini).")
        .arg(path, QStringLiteral(VELMORA_NAME), suffixList());
}

TCommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Qualitative analysis of texts. A document (%1) given is opened as Open File would; "
        "a code list (.ini) given after or with it is loaded as Code List would. Other files are refused.")
                                         .arg(suffixList()));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral("Open the files without a window, print where the program's own files are found and "
                       "written, then quit; messages go to standard error, and any message or a file that did "
                       "not open gives exit status 1."));
    parser.addOption(check);
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("With a command: the folder its files go to (default: the current folder)."),
                                    QStringLiteral("folder"));
    parser.addOption(output);
    const QCommandLineOption attributes(
        QStringLiteral("attributes"),
        QStringLiteral("With by-attribute: an attributes table (CSV) to count by instead of the study's attributes."),
        QStringLiteral("table"));
    parser.addOption(attributes);
    // Qt's own options (-platform offscreen, -style fusion) are left to QApplication.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Declared because parse() fails on options it does not know. Each takes a value, so in
    // "-style fusion" the word fusion goes with the option and is not taken for a file.
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "geometry",
                             "qwindowgeometry", "title", "qwindowtitle", "icon", "qwindowicon", "name", "session",
                             "style", "stylesheet"}) {
        QCommandLineOption qt(QLatin1String(name), QString(), QStringLiteral("value"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    // These take no value; if declared with one, "-sync notes.txt" would swallow the document.
    for (const char *name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption qt{QString::fromLatin1(name)};
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("A document and a code list (.ini)."),
                                 QStringLiteral("[document] [codelist.ini]"));
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("Without a window, with a study (.vstudy) or documents and a code list: %1. It writes its "
                       "files, as the Study commands do, and exits with status 0, or 1 with a message on standard "
                       "error.")
            .arg(HeadlessCommands().join(QStringLiteral(", "))),
        QStringLiteral("[study.vstudy | documents... codelist.ini] [command]"));
    TCommandLine line;
    // parse() only reports failure, where process() would print and end the program itself.
    if (!parser.parse(arguments)) {
        line.action = TCommandLine::Error;
        line.text = parser.errorText();
        return line;
    }
    // Help wins over version, and both over everything below, but an unknown option has already
    // given Error.
    if (parser.isSet(help)) {
        line.action = TCommandLine::Help;
        // Usage names the command, not the path it was started by (the launcher's exec).
        line.text = parser.helpText();
        // helpText() puts the program's first argument after "Usage: ", so "Usage: /opt/x/start
        // [options]" becomes "Usage: velmora [options]". value(0) is empty for an empty list, and
        // there is then no path to replace.
        const QString started = QCoreApplication::arguments().value(0);
        if (!started.isEmpty())
            line.text.replace(QStringLiteral("Usage: ") + started, QStringLiteral("Usage: velmora"));
        return line;
    }
    if (parser.isSet(version)) {
        line.action = TCommandLine::Version;
        line.text = QStringLiteral(VELMORA_TITLE "\n");
        return line;
    }
    line.action = parser.isSet(check) ? TCommandLine::Check : TCommandLine::Run;
    line.platformGiven = parser.isSet(QStringLiteral("platform"));
    for (const QString &arg : parser.positionalArguments()) {
        // Only the first command word counts, in exactly this spelling, and an existing file or
        // folder of that name takes precedence over it. In "a.vstudy segments agreement" the
        // command is segments, and agreement is handled as a file name.
        if (HeadlessCommands().contains(arg) && !QFileInfo::exists(arg) && line.command.isEmpty()) {
            line.command = arg;
            continue;
        }
        const QString path = QFileInfo(arg).absoluteFilePath();
        (IsDocumentPath(path) || IsCodeListPath(path) || IsStudyPath(path) ? line.files : line.refused) << path;
    }
    if (!line.command.isEmpty()) {
        line.action = TCommandLine::Headless;
        line.output = parser.value(output);
        line.attributes = parser.value(attributes);
    } else if (parser.isSet(output) || parser.isSet(attributes)) {
        // Without a command these options would have no effect, so they are refused, even together
        // with --check.
        line.action = TCommandLine::Error;
        line.text = QStringLiteral("--output and --attributes go with a command: %1.")
                        .arg(HeadlessCommands().join(QStringLiteral(", ")));
        // A word with no suffix that names no existing file is probably a mistyped command, such
        // as "statistic", and the message then names it. With several such words the last is
        // named.
        for (const QString &arg : parser.positionalArguments())
            if (!QFileInfo::exists(arg) && QFileInfo(arg).suffix().isEmpty())
                line.text = QStringLiteral("\"%1\" is not a command: %2.")
                                .arg(arg, HeadlessCommands().join(QStringLiteral(", ")));
    }
    return line;
}

// Looks only at what is set and tries no connection; a variable set to an empty string counts as
// not set.
bool DisplayAvailable(const TCommandLine &line)
{
    return line.platformGiven || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
