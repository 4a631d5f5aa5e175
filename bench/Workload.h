#pragma once
// Deterministic, realistic coded transcripts for the benchmarks: interview turns in
// English and Chinese, about one coded segment per 200 characters, some nested,
// some spanning lines, and a code list of 20 codes with XML-like tags and patterns.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>


struct Workload {
    QString text;       // the document, line breaks as CR LF
    QByteArray codeList; // INI text, UTF-8 with its mark
    int segments = 0;    // coded segments written into the text
};

// size: number of UTF-16 characters wanted (the result is within a line of it).
Workload MakeWorkload(int size, unsigned seed = 7);

// The number after --name among the program's arguments, at least least;
// fallback when it is not given.
int BenchOption(const QStringList &args, const QString &name, int fallback, int least);

// The median time of runs runs of op, in milliseconds.
double medianMs(int runs, const std::function<void()> &op);

// The program's settings (recent files, the window's layout) go to a folder of the
// run's own, which lives as long as what is returned: a run never touches the
// user's.
std::unique_ptr<QTemporaryDir> SettingsApart();

