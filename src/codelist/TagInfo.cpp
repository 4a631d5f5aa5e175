/*
 * Fills the code list from an INI file and picks out the entries that count as codes. ReadTagList
 * makes one entry per section and has BuildCodeTree check the parents only after the last one,
 * since a parent may stand further down the file. CountedCodes and CountedIndexes use the same
 * filter in the same order, so item k of both belongs to one entry.
 */
#include "codelist/TagInfo.h"

#include <algorithm>

#include "codelist/CodeTree.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/Strings.h"

TTagArray Tags;
std::unique_ptr<TIniFile> TagIniFile;

namespace {

bool equalsIgnoringCase(const QByteArray &a, const char *b)
{
    const QByteArray lower = QByteArray(b).toLower();
    if (a.size() != lower.size())
        return false;
    // Only A to Z are folded; bytes above 127 must match exactly.
    for (qsizetype i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        if (c != lower[i])
            return false;
    }
    return true;
}

// RRGGBB written in the file becomes BBGGRR, so red lands in the low byte.
qint32 ConvertColor(const QByteArray &hex)
{
    // "FF8000" becomes "0080FF", which gives 33023. With fewer than six characters the result is
    // short, and that fails just as a non-digit does.
    const QByteArray rearranged = hex.mid(4, 2) + hex.mid(2, 2) + hex.left(2);
    qint32 n = 0;
    bool ok = rearranged.size() == 6;
    for (char c : rearranged) {
        int d = HexDigitValue(c);
        ok = ok && d >= 0;
        // A bad digit is added as 0; ok already holds the failure.
        n = n * 16 + std::max(d, 0);
    }
    if (!ok)
        throw EConvertError(QStringLiteral("'$%1' is not a valid integer value").arg(FromAnsi(rearranged)));
    return n;
}

} // namespace

void ReadTagList(const TIniFile &reader, TTagArray &list)
{
    TIniFile::Batch batch(reader);
    const QList<QByteArray> sections = reader.ReadSections();
    list.clear();
    for (const QByteArray &section : sections) {
        // Separators and unnamed sections get an entry too, so an index in list is also the index
        // in sections.
        TTagInfo &tag = list.emplace_back();
        tag.Name = TrimText(section);
        if (tag.Name == "-" || tag.Name.isEmpty())
            continue;
        const QList<QByteArray> keys = reader.ReadSection(section);
        // The first key of that name, in any letter case, counts.
        auto value = [&](const char *key) -> QByteArray {
            for (const QByteArray &k : keys)
                if (equalsIgnoringCase(k, key))
                    return TrimText(reader.ReadString(section, k, QByteArray()));
            return {};
        };
        tag.Abbr = AnsiLeftWidth(value("abbr"), 4);
        tag.BeginTag = value("begin");
        tag.EndTag = value("end");
        tag.ColorHex = value("color");
        // Has to come before ConvertColor, which throws on an empty string.
        if (tag.ColorHex.isEmpty())
            tag.ColorHex = "000000";
        tag.Color = ConvertColor(tag.ColorHex);
        tag.Ico = value("ico");
        tag.Description = value("description");
        tag.RegExpr = value("regExpr");
        tag.RegExprCase = value("regExprCase");
        tag.Shortcut = value("shortcut");
        tag.Parent = value("parent");
    }
    try {
        // Called for its checks alone; the tree it returns is dropped.
        BuildCodeTree(list);
    } catch (const ECodeTreeError &) {
        list.clear();
        throw;
    }
}

TTagArray CountedCodes(const TTagArray &tags)
{
    TTagArray out;
    for (const TTagInfo &t : tags)
        if (IsCountedCode(t))
            out.append(t);
    return out;
}

QList<int> CountedIndexes(const TTagArray &tags)
{
    QList<int> out;
    // The entries A, "-", B give 0 and 2.
    for (int i = 0; i < tags.size(); ++i)
        if (IsCountedCode(tags[i]))
            out.append(i);
    return out;
}
