#pragma once
#include <QString>
#include <QStringList>

// What the command line asks for. It is read before any window system is touched,
// so --help, --version and --check work over ssh and in scripts.
struct TCommandLine {
    enum Action { Run, Help, Version, Check, Headless, Error };
    Action action = Run;
    QStringList files;   // documents and code lists, as absolute paths, in the order given
    QStringList refused; // named files that are neither, as absolute paths
    QString text;        // Help and Version: what to print; Error: the parser's complaint
    bool platformGiven = false; // Qt's -platform option was given
    // Headless: a command word given with the files, and where its files go.
    QString command;
    QString output;
    QString attributes;
};
// arguments as QCoreApplication::arguments() gives them (program name first).
TCommandLine ParseCommandLine(const QStringList &arguments);
// Whether the window can be shown at all: a display named (DISPLAY,
// WAYLAND_DISPLAY), or a platform chosen (QT_QPA_PLATFORM, -platform).
bool DisplayAvailable(const TCommandLine &line);

// A study's file (.vstudy, any letter case).
bool IsStudyPath(const QString &path);
// Documents the program opens (.txt, .rtf; any letter case) and code lists (.ini).
bool IsDocumentPath(const QString &path);
bool IsCodeListPath(const QString &path);
// Told for a named file that is neither: a report or any other file is never
// shown in this program as if it were a document.
QString RefusedFileMessage(const QString &path);
