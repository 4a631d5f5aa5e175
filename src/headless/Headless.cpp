/*
 * Carries one study command from its inputs to an exit status, with messages and progress on
 * standard error. RunHeadless checks the output folder, has inputsOf settle the documents and the
 * code list, and passes both to the function for the command word, which reads, computes, writes
 * and then names its files. Failures travel as exceptions to RunHeadless, which alone turns them
 * into a message and status 1. Nothing here removes a file already written when a later step
 * fails.
 */
#include "headless/Headless.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <unistd.h>

#include "codelist/TagInfo.h"
#include "exchange/Exchange.h"
#include "platform/CodePage.h"
#include "formats/DocumentText.h"
#include "platform/Errors.h"
#include "formats/IniFile.h"
#include "platform/Paths.h"
#include "formats/TextFile.h"
#include "stats/SegmentExport.h"
#include "stats/Segments.h"
#include "study/Agreement.h"
#include "study/Attributes.h"
#include "study/Study.h"
#include "study/StudyFile.h"
#include "study/StudyReport.h"

namespace {

void say(const QString &text)
{
    // The pointer qPrintable gives lives only until the end of this statement, so it must not be
    // kept in a variable.
    std::fputs(qPrintable(text.endsWith(u'\n') ? text : text + u'\n'), stderr);
    std::fflush(stderr);
}

// Progress on a terminal, a few times a second once the work has taken a second.
class TTerminalProgress {
public:
    // Descriptor 2 is standard error; when it goes to a file or a pipe, no progress is printed.
    // The clock starts here, so the first second counts from construction.
    explicit TTerminalProgress(QString what) : what(std::move(what)), terminal(isatty(2) == 1) { clock.start(); }
    ~TTerminalProgress()
    {
        if (shown)
            std::fputs("\n", stderr);
    }
    void operator()(qint64 done, qint64 total)
    {
        // Once a line is shown, the next waits 250 ms, except the last step, so that the count can
        // end at its total. With calls at 900, 1000, 1100 and 1260 ms, those at 1000 and 1260
        // print, and the one at 1100 only if done has reached total. sincePrint is not started
        // before the first print, so shown is tested first.
        if (!terminal || clock.elapsed() < 1000 || (shown && sincePrint.elapsed() < 250 && done < total))
            return;
        std::fprintf(stderr, "\r%s %lld/%lld", qPrintable(what), static_cast<long long>(done),
                     static_cast<long long>(total));
        std::fflush(stderr);
        shown = true;
        sincePrint.start();
    }

private:
    QString what;
    bool terminal;
    bool shown = false;
    QElapsedTimer clock, sincePrint;
};

// What a command works on. With a study, exportProject relies on documents[i] being the path of
// study.Documents[i], so the list must not be sorted or filtered.
struct TInputs {
    QStringList documents;
    TTagArray codes;
    TStudyFile study;
    bool haveStudy = false;
};

// A named study takes precedence: run.documents is then ignored, while run.codeList still
// overrides the study's own list. Either everything a command needs is returned or EFileError is
// thrown.
TInputs inputsOf(const THeadlessRun &run)
{
    TInputs in;
    QString codeList = run.codeList;
    if (!run.study.isEmpty()) {
        // Problems met while reading the study are told but do not stop the run, so the status can
        // still be 0.
        QStringList problems;
        in.study = ReadStudy(run.study, &problems);
        in.haveStudy = true;
        for (const QString &p : problems)
            say(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(run.study), p));
        // Missing documents stop the run, since results would otherwise cover fewer documents than
        // the study names. The check is rebuilt with these alone, so the message leaves out
        // whatever else CheckStudy found.
        const TStudyCheck check = CheckStudy(in.study);
        if (!check.MissingDocuments.isEmpty())
            throw EFileError(DescribeCheck(in.study, TStudyCheck{false, check.MissingDocuments, {}}));
        in.documents = in.study.DocumentPaths();
        if (codeList.isEmpty())
            codeList = in.study.Absolute(in.study.CodeList);
    } else {
        in.documents = run.documents;
    }
    if (in.documents.isEmpty())
        throw EFileError(QStringLiteral("No documents to work on: name a study or documents."));
    if (codeList.isEmpty())
        throw EFileError(QStringLiteral("No code list: name one (.ini), or choose one for the study."));
    // isFile() is false for a folder as well as for a missing path.
    if (!QFileInfo(codeList).isFile())
        throw EFileError(QStringLiteral("The code list \"%1\" is not there.").arg(QDir::toNativeSeparators(codeList)));
    TIniFile ini(codeList);
    ReadTagList(ini, in.codes);
    // A list can load and still have nothing to count; this is refused for every command, the
    // export included.
    if (CountedCodes(in.codes).isEmpty())
        throw EFileError(QStringLiteral("The code list \"%1\" holds no codes to count.").arg(QDir::toNativeSeparators(codeList)));
    return in;
}

// A relative output folder is taken from the current one: "out" in /work gives
// /work/out/study.csv.
QString outputFile(const THeadlessRun &run, const QString &name)
{
    const QString dir = run.output.isEmpty() ? QDir::currentPath() : run.output;
    return QDir(dir).absoluteFilePath(name);
}

// Asked for before the documents are read, so that a missing template fails at once and not after
// long work.
QString templateFile(const QString &name)
{
    const QString tpl = FixedFile(name);
    if (!QFileInfo::exists(tpl))
        throw EFileError(QStringLiteral("The report template \"%1\" does not exist").arg(tpl));
    return tpl;
}

// Called after a command's last write, so a run that fails at its second file does not report the
// first.
void wrote(const QStringList &files)
{
    for (const QString &f : files)
        say(QStringLiteral("Wrote \"%1\".").arg(QDir::toNativeSeparators(f)));
}

// Serves both statistics and by-attribute. Both use the names study.htm and study.csv, so running
// one after the other into the same folder keeps only the later result. A table given with
// --attributes wins over the study's attributes, and is the only source for documents named
// without a study.
void statistics(const THeadlessRun &run, const TInputs &in, bool byAttribute)
{
    const QString tpl = templateFile(QStringLiteral("study.tpl"));
    TTerminalProgress progress(QStringLiteral("Counting"));
    TStudy counted = CountStudy(in.codes, in.documents, [&](int done, int total) { progress(done, total); });
    if (byAttribute) {
        if (!run.attributes.isEmpty())
            AttachAttributes(counted, ReadAttributeTable(run.attributes));
        else if (in.haveStudy && !in.study.Attributes.isEmpty())
            AttachStudyAttributes(counted, in.study);
        else
            throw EFileError(QStringLiteral("No attributes to count by: give an attributes table (--attributes) "
                                            "or a study with attributes."));
    }
    const QString htm = outputFile(run, QStringLiteral("study.htm")), csv = outputFile(run, QStringLiteral("study.csv"));
    QStringList files;
    WriteStudyFiles(counted, in.codes, tpl, htm, &files);
    WriteWholeFile(csv, FormatStudyCsv(counted));
    wrote(files << csv);
}

void agreement(const THeadlessRun &run, const TInputs &in)
{
    if (in.documents.size() < 2)
        throw EFileError(QStringLiteral("Coder agreement compares two or more coded versions of one document "
                                        "(%1 given).").arg(in.documents.size()));
    const QString tpl = templateFile(QStringLiteral("agreement.tpl"));
    QStringList texts;
    TTerminalProgress progress(QStringLiteral("Reading"));
    // texts[i] must stay the text of documents[i], since CompareVersions gets the two as parallel
    // lists. All versions are held at once because they are compared with each other.
    for (const QString &p : in.documents) {
        texts.append(ReadDocumentText(p));
        progress(texts.size(), in.documents.size());
    }
    const TCoderAgreement a = CompareVersions(in.codes, in.documents, texts);
    const QString htm = outputFile(run, QStringLiteral("agreement.htm")),
                  csv = outputFile(run, QStringLiteral("agreement.csv"));
    QStringList files;
    WriteAgreementFiles(a, tpl, htm, &files);
    WriteWholeFile(csv, FormatAgreementCsv(a));
    wrote(files << csv);
}

void segments(const THeadlessRun &run, const TInputs &in)
{
    TQuoteList quotes;
    TTerminalProgress progress(QStringLiteral("Reading"));
    // Counted apart, as quotes grows by segments and not by documents.
    int done = 0;
    for (const QString &p : in.documents) {
        const QString text = ReadDocumentText(p);
        for (const TSegment &s : ExtractAllSegments(text, in.codes))
            if (s.TextLength > 0)
                quotes.append(MakeQuote(text, s, p));
        progress(++done, in.documents.size());
    }
    const QString csv = outputFile(run, QStringLiteral("segments.csv"));
    WriteSegmentsCsv(quotes, in.codes, csv);
    wrote({csv});
}

void exportProject(const THeadlessRun &run, const TInputs &in)
{
    QList<TDocument> docs;
    TTerminalProgress progress(QStringLiteral("Reading"));
    for (const QString &p : in.documents) {
        // docs has just grown by one, so docs.size() - 1 is the current document's place in the
        // study. Matching by place also works when a path is listed twice.
        docs.append(ReadExportDocument(p));
        // A study's documents go with their attributes.
        if (in.haveStudy)
            for (const auto &[attribute, value] : in.study.Documents[docs.size() - 1].Values)
                docs.last().Values.append({attribute, value});
        progress(docs.size(), in.documents.size());
    }
    // completeBaseName() cuts only the last suffix: "pilot.v2.vstudy" gives "pilot.v2.qdpx".
    QString name = in.haveStudy ? QFileInfo(in.study.FilePath).completeBaseName() : QStringLiteral("project");
    const QString path = outputFile(run, name + QStringLiteral(".qdpx"));
    const TExported done = ExportProject(path, docs, in.codes);
    wrote({path});
    // Documents without a segment are told after the export and leave the status at 0.
    if (!done.Uncoded.isEmpty())
        say(QStringLiteral("Without a segment of the code list: %1.").arg(done.Uncoded.join(QStringLiteral(", "))));
}

} // namespace

// The command line parser, the help and the error messages all use this list. A word added here
// also needs a branch in RunHeadless, or it is accepted when parsed and then refused there.
QStringList HeadlessCommands()
{
    return {QStringLiteral("statistics"), QStringLiteral("by-attribute"), QStringLiteral("segments"),
            QStringLiteral("agreement"), QStringLiteral("export-project")};
}

int RunHeadless(const THeadlessRun &run)
{
    try {
        // Checked before any input is read, so a wrong folder fails at once; it is not created.
        if (!run.output.isEmpty() && !QFileInfo(run.output).isDir())
            throw EFileError(QStringLiteral("The output folder \"%1\" is not there.").arg(QDir::toNativeSeparators(run.output)));
        const TInputs in = inputsOf(run);
        if (run.command == QLatin1String("statistics"))
            statistics(run, in, false);
        else if (run.command == QLatin1String("by-attribute"))
            statistics(run, in, true);
        else if (run.command == QLatin1String("agreement"))
            agreement(run, in);
        else if (run.command == QLatin1String("segments"))
            segments(run, in);
        else if (run.command == QLatin1String("export-project"))
            exportProject(run, in);
        else
            throw EFileError(QStringLiteral("\"%1\" is not a command: %2.")
                                 .arg(run.command, HeadlessCommands().join(QStringLiteral(", "))));
        return 0;
    } catch (const EPlatformError &e) {
        say(e.message());
    } catch (const std::exception &e) {
        say(QString::fromUtf8(e.what()));
    }
    // Reached only through a handler, since the block above either returns 0 or throws.
    return 1;
}
