#include "platform/Memos.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>


namespace {

// Memo n is the property kFirstKey + n, its value {text, author}; the range stays
// clear of other user properties.
constexpr int kFirstKey = QTextFormat::UserProperty + 0x10000;
constexpr int kMaxId = 0xFFFFF;
constexpr int kDocumentKey = kFirstKey - 1;

bool isMemoKey(int key) { return key > kFirstKey && key <= kFirstKey + kMaxId; }

QVariant memoValue(const QString &text, const QString &author) { return QStringList{text, author}; }

// Every piece of the document in one format: the text fragments of each paragraph,
// and the paragraph break before each paragraph but the first (whose format is that
// paragraph's character format). f(position, length, format index, is a break).
void forEachPiece(const QTextDocument &doc, const std::function<void(int, int, int, bool)> &f)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        int pos = block.position();
        if (pos > 0)
            f(pos - 1, 1, block.charFormatIndex(), true);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            f(pos, fragment.length(), fragment.charFormatIndex(), false);
            pos += fragment.length();
        }
    }
}

// The memos of each format index, worked out once per format.
class FormatMemos {
public:
    explicit FormatMemos(const QTextDocument &doc) : formats(doc.allFormats()), known(size_t(formats.size())) {}

    const QList<TMemo> &of(int index)
    {
        static const QList<TMemo> none;
        if (index < 0 || index >= formats.size())
            return none;
        std::optional<QList<TMemo>> &k = known[size_t(index)];
        if (!k)
            k = MemosOfFormat(formats[index]);
        return *k;
    }

    // The highest id any format of the document names, also in formats that only
    // the undo history still uses, so that a new memo never takes an old one's id.
    int highestId() const
    {
        int top = 0;
        for (const QTextFormat &f : formats)
            for (int key : f.properties().keys())
                if (isMemoKey(key))
                    top = std::max(top, key - kFirstKey);
        return top;
    }

private:
    QList<QTextFormat> formats;
    std::vector<std::optional<QList<TMemo>>> known;
};

// Rewrites the format of every piece that carries memo id, as one undo step.
bool changeMemo(QTextDocument &doc, int id, const std::function<void(QTextCharFormat &)> &change)
{
    const int key = kFirstKey + id;
    struct Piece {
        int pos, len, format;
    };
    std::vector<Piece> pieces;
    const QList<QTextFormat> formats = doc.allFormats();
    forEachPiece(doc, [&](int pos, int len, int format, bool) {
        if (format >= 0 && format < formats.size() && formats[format].hasProperty(key))
            pieces.push_back({pos, len, format});
    });
    if (pieces.empty())
        return false;
    QTextCursor c(&doc);
    c.beginEditBlock();
    for (const Piece &p : pieces) {
        // Each piece keeps its own format but for the memo.
        QTextCharFormat f = formats[p.format].toCharFormat();
        change(f);
        c.setPosition(p.pos);
        c.setPosition(p.pos + p.len, QTextCursor::KeepAnchor);
        c.setCharFormat(f);
    }
    c.endEditBlock();
    return true;
}


void mark(QTextCursor &c, int from, int to, int id, const QString &text, const QString &author)
{
    QTextCharFormat f;
    f.setProperty(kFirstKey + id, memoValue(text, author));
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.mergeCharFormat(f);
}

// The format of the character at position; a paragraph break's is the next
// paragraph's character format.
QTextFormat formatOfCharacter(const QTextDocument &doc, int position)
{
    const QTextBlock block = doc.findBlock(position);
    if (position == block.position() + block.length() - 1)
        return block.next().isValid() ? QTextFormat(block.next().charFormat()) : QTextFormat();
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(position))
            return it.fragment().charFormat();
    return QTextFormat();
}

std::pair<int, int> clampRange(const QTextDocument &doc, int from, int to)
{
    const int last = doc.characterCount() - 1; // the final paragraph end is no character
    from = std::clamp(from, 0, last);
    to = std::clamp(to, from, last);
    return {from, to};
}

} // namespace

QList<TMemo> MemosOfFormat(const QTextFormat &format)
{
    QList<TMemo> memos;
    const QMap<int, QVariant> props = format.properties();
    for (auto it = props.constBegin(); it != props.constEnd(); ++it) {
        if (!isMemoKey(it.key()))
            continue;
        const QStringList v = it.value().toStringList();
        TMemo m;
        m.Id = it.key() - kFirstKey;
        m.Text = v.value(0);
        m.Author = v.value(1);
        memos.append(m);
    }
    return memos;
}

std::vector<std::pair<int, int>> MemoStretches(const QTextBlock &block)
{
    std::vector<std::pair<int, int>> stretches;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Memo keys come in order from kFirstKey: the first key past it tells.
        const QMap<int, QVariant> props = fragment.charFormat().properties();
        const auto key = props.upperBound(kFirstKey);
        if (key == props.constEnd() || !isMemoKey(key.key()))
            continue;
        const int from = fragment.position() - block.position(), to = from + fragment.length();
        if (!stretches.empty() && stretches.back().second == from)
            stretches.back().second = to;
        else
            stretches.emplace_back(from, to);
    }
    return stretches;
}

QTextCharFormat WithoutMemos(QTextCharFormat format)
{
    for (int key : format.properties().keys())
        if (isMemoKey(key))
            format.clearProperty(key);
    return format;
}

QTextCharFormat FormatForInsertAt(const QTextDocument &doc, int position)
{
    position = std::clamp(position, 0, doc.characterCount() - 1);
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(position);
    // What the user would type with, but for memos that end or start here.
    QTextCharFormat format = c.charFormat();
    const QTextFormat before = position > 0 ? formatOfCharacter(doc, position - 1) : QTextFormat();
    const QTextFormat after = formatOfCharacter(doc, position);
    for (int key : format.properties().keys())
        if (isMemoKey(key) && !(before.hasProperty(key) && after.hasProperty(key)))
            format.clearProperty(key);
    return format;
}

int AddMemo(QTextDocument &doc, int from, int to, const QString &text, const QString &author)
{
    QTextCursor c(&doc);
    c.beginEditBlock();
    const int id = PutMemo(c, from, to, text, author);
    c.endEditBlock();
    return id;
}

bool HoldsText(const QTextDocument &doc, int from, int to)
{
    std::tie(from, to) = clampRange(doc, from, to);
    for (int pos = from; pos < to; ++pos)
        if (doc.characterAt(pos) != QChar::ParagraphSeparator)
            return true;
    return false;
}

int FreshMemoId(const QTextDocument &doc) { return std::min(FormatMemos(doc).highestId() + 1, kMaxId); }

int PutMemo(QTextCursor &cursor, int from, int to, const QString &text, const QString &author, int id)
{
    QTextDocument &doc = *cursor.document();
    std::tie(from, to) = clampRange(doc, from, to);
    if (!HoldsText(doc, from, to))
        return 0;
    if (id <= 0 || id > kMaxId)
        id = FreshMemoId(doc);
    QTextCursor c(&doc);
    mark(c, from, to, id, text, author);
    return id;
}

bool EditMemo(QTextDocument &doc, int id, const QString &text)
{
    // Each piece keeps the author it holds: no walk is needed to find it.
    return changeMemo(doc, id, [&](QTextCharFormat &f) {
        f.setProperty(kFirstKey + id, memoValue(text, f.property(kFirstKey + id).toStringList().value(1)));
    });
}

bool DeleteMemo(QTextDocument &doc, int id)
{
    return changeMemo(doc, id, [&](QTextCharFormat &f) { f.clearProperty(kFirstKey + id); });
}

void TMemoCollector::Piece(int position, int length, const QList<TMemo> &memosOfFormat)
{
    for (const TMemo &m : memosOfFormat) {
        auto [it, added] = byId.try_emplace(m.Id, m);
        if (added) {
            it->second.Start = position;
            it->second.End = position + length;
        } else {
            it->second.Start = std::min(it->second.Start, position);
            it->second.End = std::max(it->second.End, position + length);
        }
    }
}

QList<TMemo> TMemoCollector::Take()
{
    QList<TMemo> all;
    all.reserve(qsizetype(byId.size()));
    for (auto &[id, m] : byId)
        all.append(std::move(m));
    byId.clear();
    std::stable_sort(all.begin(), all.end(), [](const TMemo &a, const TMemo &b) { return a.Start < b.Start; });
    return all;
}

QList<TMemo> AllMemos(const QTextDocument &doc)
{
    FormatMemos memos(doc);
    if (memos.highestId() == 0)
        return {}; // no format names a memo: no walk through a long document
    TMemoCollector collector;
    forEachPiece(doc, [&](int pos, int len, int format, bool isBreak) {
        // A break alone makes no range: its paragraphs' text does.
        if (!isBreak)
            collector.Piece(pos, len, memos.of(format));
    });
    return collector.Take();
}

QList<TMemo> MemosIn(const QTextDocument &doc, int from, int to)
{
    QList<TMemo> in;
    for (const TMemo &m : AllMemos(doc))
        if (m.Start < std::max(to, from + 1) && m.End > from)
            in.append(m);
    return in;
}

QList<TMemo> MemosAt(const QTextDocument &doc, int position)
{
    // Only the memos on this very character, each with the run of text around it
    // that carries it: a walk over that run alone, not over the whole document.
    const QTextBlock block = doc.findBlock(position);
    auto it = block.begin();
    while (!it.atEnd() && !it.fragment().contains(position))
        ++it;
    QList<TMemo> at;
    if (it.atEnd())
        return at;
    for (TMemo m : MemosOfFormat(it.fragment().charFormat())) {
        const int key = kFirstKey + m.Id;
        m.Start = it.fragment().position();
        m.End = m.Start + it.fragment().length();
        // Back, fragment by fragment, over paragraph breaks that carry the memo too.
        QTextBlock b = block;
        auto back = it;
        for (;;) {
            if (back != b.begin()) {
                --back;
                if (!back.fragment().charFormat().hasProperty(key))
                    break;
                m.Start = back.fragment().position();
                continue;
            }
            if (b.position() == 0 || !b.charFormat().hasProperty(key))
                break;
            b = b.previous();
            back = b.end();
        }
        b = block;
        auto on = it;
        ++on;
        for (;;) {
            if (!on.atEnd()) {
                if (!on.fragment().charFormat().hasProperty(key))
                    break;
                m.End = on.fragment().position() + on.fragment().length();
                ++on;
                continue;
            }
            const QTextBlock next = b.next();
            if (!next.isValid() || !next.charFormat().hasProperty(key))
                break;
            b = next;
            on = b.begin(); // an empty paragraph goes straight on to its break
        }
        at.append(m);
    }
    std::stable_sort(at.begin(), at.end(), [](const TMemo &a, const TMemo &b) { return a.Start < b.Start; });
    return at;
}

bool HasMemos(const QTextDocument &doc)
{
    // A format in the collection may be one that only the undo history still uses.
    return !DocumentMemo(doc).isEmpty() || (FormatMemos(doc).highestId() > 0 && !AllMemos(doc).isEmpty());
}

QString DocumentMemo(const QTextDocument &doc)
{
    return doc.rootFrame()->frameFormat().property(kDocumentKey).toString();
}

void PutDocumentMemo(QTextDocument &doc, const QString &text)
{
    QTextFrameFormat f = doc.rootFrame()->frameFormat();
    if (text.isEmpty())
        f.clearProperty(kDocumentKey);
    else
        f.setProperty(kDocumentKey, text);
    doc.rootFrame()->setFrameFormat(f);
}

void SetDocumentMemo(QTextDocument &doc, const QString &text)
{
    if (text == DocumentMemo(doc))
        return;
    QTextCursor c(&doc);
    c.beginEditBlock();
    PutDocumentMemo(doc, text);
    c.endEditBlock();
}

void InsertTagsAround(QTextDocument &doc, int from, int to, const QString &begin, const QString &end)
{
    QTextCursor c(&doc);
    c.beginEditBlock();
    c.setPosition(to);
    c.insertText(end, FormatForInsertAt(doc, to));
    c.setPosition(from);
    c.insertText(begin, FormatForInsertAt(doc, from));
    c.endEditBlock();
}
