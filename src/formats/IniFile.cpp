#include "formats/IniFile.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include "platform/CodePage.h"

namespace {

// The profile reader's buffers: names lists and one value, each with its zero byte.
constexpr qsizetype NamesBuffer = 16384;
constexpr int ValueBuffer = 2048;

bool isBlank(QChar c) { return c.unicode() <= 32; }

char16_t foldAscii(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }

QString folded(QString s)
{
    for (QChar &c : s)
        c = QChar(foldAscii(c.unicode()));
    return s;
}

bool equalsFolded(QStringView text, QStringView foldedName)
{
    if (text.size() != foldedName.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (foldAscii(text[i].unicode()) != foldedName[i].unicode())
            return false;
    return true;
}

// The name as the 8-bit side sees it, so a name listed with "?" for what the code
// page cannot hold still finds its section.
QString matchKey(const QByteArray &ansiName) { return folded(FromAnsi(ansiName)); }

QString decode(const QByteArray &bytes)
{
    auto utf16 = [&](QStringDecoder::Encoding e) {
        QStringDecoder dec(e);
        return QString(dec.decode(QByteArrayView(bytes).sliced(2)));
    };
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return utf16(QStringDecoder::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return utf16(QStringDecoder::Utf16BE);
    // Decoded before parsing, so a double-byte character's second byte is never
    // taken for a bracket or a letter of another name.
    return FromAnsi(bytes);
}

struct Span {
    qsizetype pos = 0;
    qsizetype len = 0;
};

Span trimmed(QStringView text, qsizetype b, qsizetype e)
{
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return {b, e - b};
}

// A names list as the profile reader fills its buffer: each name followed by a zero
// byte, and a closing zero; a name that does not fit is not seen, nor any after it.
class NamesList {
public:
    bool add(QByteArray name)
    {
        used += name.size() + 1;
        if (used > NamesBuffer)
            return false;
        names.append(std::move(name));
        return true;
    }
    QList<QByteArray> names;

private:
    qsizetype used = 1;
};

// The longest run of whole characters whose 8-bit form fits in the value buffer.
// Found by halving on the UTF-16 text: one conversion per step, rather than one
// per character.
QByteArray cutValue(QStringView v)
{
    // Two UTF-16 units never give less than one byte.
    v = v.left(2 * ValueBuffer);
    QByteArray best = ToAnsi(v.toString());
    if (best.size() < ValueBuffer)
        return best;
    qsizetype lo = 0, hi = v.size(); // v.left(lo) fits, v.left(hi) does not
    best.clear();
    while (hi - lo > 1) {
        const qsizetype mid = (lo + hi) / 2;
        QByteArray b = ToAnsi(v.left(mid).toString());
        if (b.size() < ValueBuffer) {
            lo = mid;
            best = std::move(b);
        } else {
            hi = mid;
        }
    }
    if (lo > 0 && v[lo - 1].isHighSurrogate() && v[lo].isLowSurrogate())
        best = ToAnsi(v.left(lo - 1).toString());
    return best;
}

} // namespace

struct TIniFile::Parse {
    struct Key {
        Span name;
        Span value;
        bool hasValue = false;
    };
    struct Section {
        QByteArray name;
        QList<Key> keys;
    };

    QString text;
    QList<Section> sections;
    QHash<QString, qsizetype> firstSection;

    QStringView view(Span s) const { return QStringView(text).sliced(s.pos, s.len); }

    const Section *find(const QByteArray &name) const
    {
        auto it = firstSection.constFind(matchKey(name));
        return it == firstSection.cend() ? nullptr : &sections[*it];
    }

    void addLine(qsizetype b, qsizetype e)
    {
        const QStringView t(text);
        Span line = trimmed(t, b, e);
        if (line.len == 0 || t[line.pos] == ';')
            return;
        const QStringView l = view(line);
        if (l[0] == '[') {
            qsizetype close = l.lastIndexOf(']');
            if (close > 0) {
                Section s;
                s.name = ToAnsi(l.sliced(1, close - 1).toString());
                const QString key = matchKey(s.name);
                if (!firstSection.contains(key))
                    firstSection.insert(key, sections.size());
                sections.append(std::move(s));
                return;
            }
        }
        if (sections.isEmpty())
            return;
        Key k;
        qsizetype eq = l.indexOf('=');
        if (eq < 0) {
            k.name = line;
        } else {
            k.name = trimmed(t, line.pos, line.pos + eq);
            k.value = trimmed(t, line.pos + eq + 1, line.pos + line.len);
            k.hasValue = true;
        }
        if (k.name.len > 0)
            sections.last().keys.append(k);
    }

    static std::shared_ptr<const Parse> load(const QString &fileName)
    {
        auto p = std::make_shared<Parse>();
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly))
            return p;
        p->text = decode(f.readAll());
        const QString &t = p->text;
        qsizetype b = 0;
        const qsizetype n = t.size();
        for (qsizetype i = 0; i <= n; ++i) {
            if (i == n || t[i] == '\r' || t[i] == '\n') {
                p->addLine(b, i);
                b = i + 1;
            }
        }
        return p;
    }
};

TIniFile::TIniFile(const QString &fileName) : fileName(fileName) {}

TIniFile::~TIniFile() = default;

std::shared_ptr<const TIniFile::Parse> TIniFile::parse() const
{
    if (held)
        return held;
    auto p = Parse::load(fileName);
    if (batches > 0)
        held = p;
    return p;
}

TIniFile::Batch::Batch(const TIniFile &ini) : ini(ini) { ++ini.batches; }

TIniFile::Batch::~Batch()
{
    if (--ini.batches == 0)
        ini.held.reset();
}

QList<QByteArray> TIniFile::ReadSections() const
{
    auto p = parse();
    NamesList list;
    for (const auto &s : p->sections)
        if (!list.add(s.name))
            break;
    return list.names;
}

QList<QByteArray> TIniFile::ReadSection(const QByteArray &section) const
{
    auto p = parse();
    const Parse::Section *s = p->find(section);
    if (!s)
        return {};
    NamesList list;
    for (const auto &k : s->keys)
        if (!list.add(ToAnsi(p->view(k.name).toString())))
            break;
    return list.names;
}

QByteArray TIniFile::ReadString(const QByteArray &section, const QByteArray &key, const QByteArray &def) const
{
    auto p = parse();
    const Parse::Section *s = p->find(section);
    if (!s)
        return def;
    const QString want = folded(FromAnsi(key));
    for (const auto &k : s->keys) {
        if (!equalsFolded(p->view(k.name), want))
            continue;
        if (!k.hasValue)
            return def;
        QStringView v = p->view(k.value);
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
            v = v.sliced(1, v.size() - 2);
        return cutValue(v);
    }
    return def;
}
