/*
 * Feeds randomly damaged copies of good documents to ImportedDocument and accepts two outcomes: a
 * normal return, or an EFileError. For the packages the damage goes into one XML part before a new
 * zip is built, so the container stays valid and the damage reaches the XML reading. The PDF is
 * damaged as raw bytes. An exception of another type escapes the catch and fails the test.
 */
#include <QRandomGenerator>

#include "ImportedSupport.h"

// Damaged XML inside a well-formed package, and damaged PDF bytes, end in EFileError or
// in text: never in a crash or another kind of error.
TEST(ImportedDocument, DamagedContentNeverCrashes)
{
    // The fixed seed gives the same edits on each run, so a failure can be repeated.
    QRandomGenerator random(12345);
    // Takes its bytes by value, so the edits work on a copy and the source stays whole for the
    // next round.
    const auto mutate = [&](QByteArray bytes) {
        const int edits = 1 + int(random.bounded(8));
        // Removals can empty the array, and an empty one has no valid position to edit, hence the
        // check before each edit.
        for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
            const qsizetype at = qsizetype(random.bounded(quint32(bytes.size())));
            switch (random.bounded(3)) {
            case 0:
                bytes[at] = char(random.bounded(256));
                break;
            case 1:
                bytes.remove(at, qsizetype(random.bounded(40)));
                break;
            default:
                bytes.insert(at, bytes.mid(qsizetype(random.bounded(quint32(bytes.size()))), 30));
            }
        }
        return bytes;
    };
    const struct {
        const char *file, *part;
    } packages[] = {{"pandoc.docx", "word/document.xml"}, {"features.docx", "word/document.xml"},
                    {"libreoffice.docx", "word/numbering.xml"}, {"libreoffice.odt", "content.xml"},
                    {"features.odt", "content.xml"}};
    int read = 0, refused = 0;
    for (const auto &p : packages) {
        const QString path = DataPath(QStringLiteral("formats/") + QLatin1String(p.file));
        // Read once: a reader counts every read against the archive's inflation budget.
        QList<std::pair<QString, QByteArray>> entries;
        {
            TZipReader zip(ReadBytes(path), path);
            for (const QString &name : zip.Names())
                entries.append({name, zip.Read(name)});
        }
        for (int i = 0; i < 80; ++i) {
            TZipWriter out;
            for (const auto &[name, bytes] : entries)
                out.Add(name, name == QLatin1String(p.part) ? mutate(bytes) : bytes);
            try {
                ImportedDocument(out.Bytes(), path);
                ++read;
            } catch (const EFileError &) {
                ++refused;
            }
        }
    }
    const QByteArray pdf = ReadBytes(DataPath(QStringLiteral("formats/libreoffice.pdf")));
    for (int i = 0; i < 40; ++i) {
        try {
            ImportedDocument(mutate(pdf), QStringLiteral("m.pdf"));
            ++read;
        } catch (const EFileError &) {
            ++refused;
        }
    }
    // Both counts must move: damage that is refused every time, or never, would leave one path
    // untested.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}
