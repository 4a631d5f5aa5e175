// The text file decoder and line splitting on any bytes, and the round trip
// through the writers.
#include "FuzzSupport.h"
#include "platform/CodePage.h"
#include "formats/TextFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const QString text = DecodeTextFile(bytes);
    const QStringList lines = SplitLines(text);
    const QString joined = JoinLines(lines);
    // Lines written as UTF-16 decode to the same lines.
    if (SplitLines(DecodeTextFile(EncodeUnicodeLines(lines))) != SplitLines(joined))
        abort();
    const QList<QByteArray> ansi = SplitLines(bytes);
    EncodeAnsiLines(ansi);
    ToAnsi(text);
    return 0;
}
