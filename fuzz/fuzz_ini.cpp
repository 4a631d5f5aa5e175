// The code list reader on any file content, and the code list built from it.
#include "FuzzSupport.h"
#include "codelist/TagInfo.h"
#include "platform/Errors.h"
#include "formats/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzScratchFile(QStringLiteral("codes.ini"), FuzzBytes(data, size));
    TIniFile ini(path);
    {
        TIniFile::Batch batch(ini);
        for (const QByteArray &section : ini.ReadSections())
            for (const QByteArray &key : ini.ReadSection(section))
                ini.ReadString(section, key, "default");
    }
    TTagArray list;
    try {
        ReadTagList(ini, list);
    } catch (const EPlatformError &) {
        // A colour that does not convert is reported; that is fine.
    }
    return 0;
}
