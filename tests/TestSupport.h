#pragma once
// Small helpers shared by the tests.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <ostream>


#include <sys/resource.h>

// Failures show a QString as its text, not as code units.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

class QTextDocument;

// The text under each memo mark the editor shows (a dotted underline), paragraph
// by paragraph, with every paragraph laid out as painting would.
QStringList MarkedText(const QTextDocument &doc);

// The numbers a chart shows, read back from its SVG: "row,column" of every bar
// and cell (data-row, data-col) to its data-value; a chart that is not
// well-formed XML gives one entry "error" with the reader's message. chart: the
// data-chart name of the chart to read (empty: every chart in text).
std::map<QString, QString> ChartValues(const QString &text, const QString &chart = QString());

// Path of a fixture in tests/data.
QString DataPath(const QString &name);
QByteArray ReadBytes(const QString &path);
// A UTF-8 fixture in tests/data as the editor reports its text: every line break CR LF.
QString EditorTextOf(const QString &name);
void WriteBytes(const QString &path, const QByteArray &bytes);

// A fresh folder that also serves as the executable's folder while it lives,
// so the fixed files (default.ico, result.tpl, backup.tmp ...) go there.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    QString path(const QString &name = QString()) const;

private:
    QTemporaryDir dir;
};

// Writes beyond limit bytes fail (EFBIG, "File too large"), as on a full disk;
// root is not exempt.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit);
    ~FileSizeLimit();

private:
    rlimit old{};
    void (*previous)(int) = nullptr;
};

// A small file system mounted on folder and filled up, so every further write
// fails with ENOSPC. Mounting needs root (or CAP_SYS_ADMIN); when it is not
// allowed, mounted() is false and the folder is an ordinary one.
class FullDisk {
public:
    explicit FullDisk(const QString &folder);
    ~FullDisk();
    bool mounted() const { return isMounted; }
    // Fills what is left, after the caller has put its own files there.
    void fill();

private:
    QByteArray folder;
    bool isMounted = false;
};
