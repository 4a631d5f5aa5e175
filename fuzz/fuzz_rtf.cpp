// The RTF reader on any bytes: it must read what it can and never crash or hang.
#include <QTextDocument>

#include "FuzzSupport.h"
#include "formats/Rtf.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    QTextDocument doc;
    LooksLikeRtf(bytes);
    ReadRtf(bytes, doc);
    // What was read must write back out as RTF and read again.
    QTextDocument again;
    ReadRtf(WriteRtf(doc), again);
    return 0;
}
