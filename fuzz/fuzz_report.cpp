// The report writer: the template from the input ("template\n--\ndocument"), and
// the statistics of a few codes over the document text from the input.
#include <QFile>

#include "FuzzSupport.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "stats/Report.h"
#include "stats/Statistics.h"

// Runs once before the first input, so the Qt application exists by the time reports are written.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray templ, document;
    FuzzSplit(FuzzBytes(data, size), templ, document);
    const QString tplPath = FuzzScratchFile(QStringLiteral("result.tpl"), templ);
    // Emptied for each input, so nothing of an earlier report remains.
    const QString reportPath = FuzzScratchFile(QStringLiteral("result.htm"), QByteArray());
    const QString text = QString::fromUtf8(document);

    TTagInfo plain;
    plain.Name = "Code <one> & \"two\"";
    plain.BeginTag = "[A]";
    plain.EndTag = "[/A]";
    plain.ColorHex = "FF0000";
    TTagInfo pattern = plain;
    pattern.Name = "{@table}";
    pattern.BeginTag = "\\{b\\}";
    pattern.EndTag = "\\{/b\\}";
    TStatArray stats;
    try {
        stats.append(ComputeStatInfo(plain, text));
        stats.append(ComputeStatInfo(pattern, text));
    } catch (const EPlatformError &) {
        // Without statistics for both codes there is no report to write, so the input ends here.
        return 0;
    }
    try {
        // EPlatformError is an accepted outcome; another exception leaves the function and ends
        // the run as a crash.
        WriteReport(stats, tplPath, reportPath);
    } catch (const EPlatformError &) {
    }
    return 0;
}
