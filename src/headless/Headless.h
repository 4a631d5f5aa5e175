#pragma once
// The study commands without a window, for scripts and reproducible analyses:
// the same counting and the same report writers as the window's commands, so the
// files are the same.
#include <QString>
#include <QStringList>

// The command words, in the order --help lists them.
QStringList HeadlessCommands();

struct THeadlessRun {
    QString command;     // one of HeadlessCommands()
    QString study;       // a study's file, or empty
    QStringList documents; // with no study: the documents
    QString codeList;    // with no study, or to count with another list
    QString attributes;  // an attributes table (CSV) for by-attribute; empty: the study's
    QString output;      // the folder the files go to; empty: the current folder
};

// Runs the command; messages go to standard error, and progress too while it
// takes long and standard error is a terminal. Returns the exit status: 0 when
// every file was written, 1 otherwise.
int RunHeadless(const THeadlessRun &run);
