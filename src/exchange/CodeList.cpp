#include "exchange/CodeList.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "codelist/CodeTree.h"
#include "platform/CodePage.h"
#include "platform/Strings.h"

namespace {

// A single line, trimmed: the INI holds one line per value.
QString oneLine(const QString &s)
{
    QString out = s;
    for (QChar &c : out)
        if (c.unicode() < 32 && c != '\t')
            c = ' ';
    return TrimText(out);
}

// Section names are matched as the code page holds them, A-Z folded.
QString sectionKey(const QString &name)
{
    QString k = FromAnsi(ToAnsi(name));
    for (QChar &c : k)
        if (c >= 'A' && c <= 'Z')
            c = QChar(c.unicode() + 32);
    return k;
}

// The tag text of a name: what the code page holds of it, every character that
// could mean something to a pattern or the highlighter made "_".
QString tagBase(const QString &name)
{
    QList<uint> out;
    for (char32_t c : FromAnsi(ToAnsi(name)).toUcs4())
        out << ((QChar::isLetterOrNumber(c) || c == '_' || c == '-') ? c : '_');
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(out.constData()), out.size());
}

// base, or the first of make(2), make(3) ... whose key is not used yet. next keeps,
// for each base, the number to try first: those below it are taken for good, so that
// many codes of one name cost one look-up each rather than one for every earlier code.
template <typename Make, typename Key>
QString unique(const QString &base, QSet<QString> &used, QHash<QString, int> &next, Make make, Key key)
{
    QString name = base;
    if (used.contains(key(name))) {
        int &n = next[key(base)];
        n = std::max(n, 2);
        for (name = make(n); used.contains(key(name)); name = make(++n)) {
        }
        ++n;
    }
    used.insert(key(name));
    return name;
}

QString tagKey(const QString &base) { return ('<' + base + '>').toLower(); }

// A value the reader would strip of a pair of quotes gets one more pair.
QString iniValue(const QString &v)
{
    const QString line = oneLine(v);
    if (line.size() >= 2 && (line[0] == '"' || line[0] == '\'') && line.back() == line[0])
        return '"' + line + '"';
    return line;
}

} // namespace

QList<TCodeListEntry> CodeListFromCodebook(const QList<TExchangeCode> &codes, const TTagArray &known)
{
    QHash<QString, qsizetype> knownByName;
    for (qsizetype i = 0; i < known.size(); ++i)
        if (IsCountedCode(known[i]) && !knownByName.contains(FromAnsi(known[i].Name)))
            knownByName.insert(FromAnsi(known[i].Name), i);

    QList<TCodeListEntry> out;
    QSet<QString> sections, tags;
    QHash<QString, int> nextSection, nextTag;
    QList<qsizetype> from(codes.size(), -1); // the known entry each code keeps
    for (qsizetype i = 0; i < codes.size(); ++i) {
        QString name = oneLine(codes[i].Name);
        if (name.isEmpty())
            name = QStringLiteral("(unnamed)");
        else if (name == QLatin1String("-"))
            name = QStringLiteral("(-)");
        auto k = knownByName.constFind(name);
        if (k != knownByName.cend()) {
            from[i] = *k;
            knownByName.erase(k); // a second code of that name gets tags of its own
            tags.insert(FromAnsi(known[from[i]].BeginTag).toLower());
        }
        TCodeListEntry e;
        e.Name = unique(
            name, sections, nextSection, [&](int n) { return QStringLiteral("%1 (%2)").arg(name, QString::number(n)); }, sectionKey);
        out.append(e);
    }
    for (qsizetype i = 0; i < codes.size(); ++i) {
        TCodeListEntry &e = out[i];
        if (from[i] >= 0) {
            const TTagInfo &t = known[from[i]];
            e.Abbr = FromAnsi(t.Abbr);
            e.BeginTag = FromAnsi(t.BeginTag);
            e.EndTag = FromAnsi(t.EndTag);
            e.ColorHex = FromAnsi(t.ColorHex);
            e.Ico = FromAnsi(t.Ico);
            e.Description = FromAnsi(t.Description);
            e.RegExpr = FromAnsi(t.RegExpr);
            e.RegExprCase = FromAnsi(t.RegExprCase);
            continue;
        }
        const QString first = tagBase(e.Name);
        const QString base = unique(
            first, tags, nextTag, [&](int n) { return QStringLiteral("%1_%2").arg(first, QString::number(n)); }, tagKey);
        e.Abbr = e.Name.left(4);
        e.BeginTag = '<' + base + '>';
        e.EndTag = QStringLiteral("</") + base + '>';
        e.ColorHex = codes[i].Color;
        e.Description = oneLine(codes[i].Description);
    }
    for (qsizetype i = 0; i < codes.size(); ++i)
        if (const int p = codes[i].Parent; p >= 0 && p < codes.size() && p != i)
            out[i].Parent = out[p].Name;
    return out;
}

QByteArray CodeListIni(const QList<TCodeListEntry> &entries)
{
    QString ini;
    auto key = [&](const char *k, const QString &v) {
        if (!oneLine(v).isEmpty())
            ini += QLatin1String(k) + '=' + iniValue(v) + QStringLiteral("\r\n");
    };
    for (const TCodeListEntry &e : entries) {
        ini += '[' + e.Name + QStringLiteral("]\r\n");
        key("abbr", e.Abbr);
        key("begin", e.BeginTag);
        key("end", e.EndTag);
        key("color", e.ColorHex);
        key("ico", e.Ico);
        key("description", e.Description);
        key("regExpr", e.RegExpr);
        key("regExprCase", e.RegExprCase);
        key("parent", e.Parent);
        ini += QStringLiteral("\r\n");
    }
    return "\xEF\xBB\xBF" + ini.toUtf8();
}

QList<TTagPair> TagPairs(const QList<TCodeListEntry> &entries)
{
    QList<TTagPair> out;
    for (const TCodeListEntry &e : entries)
        out.append({e.BeginTag, e.EndTag});
    return out;
}

TCodebookOfList CodebookFromCodeList(const TTagArray &tags)
{
    TCodebookOfList out;
    QHash<QString, int> seen;
    const TCodeTree tree = CodeTreeOf(tags);
    QList<int> codeOf(tags.size(), -1);
    for (int i = 0; i < int(tags.size()); ++i) {
        const TTagInfo &t = tags[i];
        if (!IsCountedCode(t))
            continue;
        codeOf[i] = int(out.Codes.size());
        TExchangeCode c;
        c.Name = FromAnsi(t.Name);
        const int n = ++seen[c.Name];
        c.Guid = NameGuid(n == 1 ? c.Name : c.Name + '\n' + QString::number(n));
        const QByteArray hex = t.ColorHex.left(6);
        if (hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char d) { return HexDigitValue(d) >= 0; }))
            c.Color = QString::fromLatin1(hex).toUpper();
        c.Description = FromAnsi(t.Description);
        out.Codes.append(c);
        out.Tags.append({FromAnsi(t.BeginTag), FromAnsi(t.EndTag)});
    }
    for (int i = 0; i < int(tags.size()); ++i)
        if (codeOf[i] >= 0 && tree.Parent[i] >= 0)
            out.Codes[codeOf[i]].Parent = codeOf[tree.Parent[i]];
    return out;
}
