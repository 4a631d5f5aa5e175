/*
 * Finds the originals of a key in a text and works out what replaces each match. The constructor
 * puts the case-folded originals into a trie of code points and writes it out as one PCRE2
 * pattern, in which each complete original ends with a mark carrying its index in the key. Find
 * runs the compiled pattern along the text and uses the mark to get back to the entry.
 * ReplacementFor then takes such a match, together with the text it was found in, and fits the
 * replacement to the case found there.
 */
#include "pseudonyms/Matcher.h"

// Has to stand before the include: it selects the 16-bit functions, whose offsets count the same
// units as QString's.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <map>
#include <vector>

#include "platform/Errors.h"

namespace {

// A character that is a word character for a plain \b, less Chinese and Japanese.
const QString SpacedWord = QStringLiteral("[^\\W\\p{Han}\\p{Hiragana}\\p{Katakana}]");

bool IsCjk(char32_t c)
{
    const QChar::Script s = QChar::script(c);
    return s == QChar::Script_Han || s == QChar::Script_Hiragana || s == QChar::Script_Katakana;
}

struct Node {
    std::map<char32_t, std::unique_ptr<Node>> next;
    // Index into the key of the original that ends here, -1 when none does. A node can have both
    // an entry and children, as after "maria" when "maria lopez" is in the key too.
    int entry = -1;
};

QString Literal(char32_t c)
{
    if (c == U' ')
        return QStringLiteral("\\s+");
    if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9'))
        return QString(QChar(char16_t(c)));
    // Everything else is escaped by number, so that characters such as "[" or "." in an original
    // are never read as pattern syntax: "[" gives \x{5b}.
    return QStringLiteral("\\x{%1}").arg(uint(c), 0, 16);
}

struct Pattern {
    const TPseudonymKey &key;
    QString out;

    void End(const Node &n, char32_t last)
    {
        const TPseudonym &p = key[n.entry];
        // The optional ending takes s, 's or ’s, but only where the word stops after it: "Marias"
        // matches, "Mariasol" does not.
        if (p.Inflected)
            out += QStringLiteral("(?:[\\x{27}\\x{2019}]?s(?!") + SpacedWord + QStringLiteral("))?");
        // An original ending in something like "]" needs no edge after it; demanding one would
        // lose "[P1]" directly before a letter.
        if (IsSpacedWordChar(last))
            out += QStringLiteral("(?!") + SpacedWord + QStringLiteral(")");
        out += QStringLiteral("(*:%1)").arg(n.entry);
    }
    void Emit(const Node &n, char32_t last)
    {
        QStringList alts;
        for (const auto &[c, child] : n.next) {
            Pattern sub{key, Literal(c)};
            sub.Emit(*child, c);
            alts.append(sub.out);
        }
        // The end of this original comes after all its continuations, because PCRE2 takes the
        // first alternative that works. "Maria Lopez" is thus tried before "Maria", and "Maria
        // Lind" falls back to "Maria".
        if (n.entry >= 0) {
            Pattern sub{key, {}};
            sub.End(n, last);
            alts.append(sub.out);
        }
        if (alts.size() == 1)
            out += alts.first();
        else
            out += QStringLiteral("(?:") + alts.join(u'|') + QStringLiteral(")");
    }
};

} // namespace

// The pattern builder decides with this where an edge is needed, while SpacedWord tests the edge
// itself, so a change to one has to be matched in the other.
bool IsSpacedWordChar(char32_t c)
{
    if (c == U'_')
        return true;
    const QChar::Category cat = QChar::category(c);
    const bool word = QChar::isLetterOrNumber(c) || cat == QChar::Mark_NonSpacing
        || cat == QChar::Mark_SpacingCombining || cat == QChar::Punctuation_Connector;
    return word && !IsCjk(c);
}

QString InCaseOf(const QString &replacement, const QString &found, const QString &original)
{
    if (found == original)
        return replacement;
    bool upper = false, lower = false;
    for (QChar c : found) {
        upper = upper || c.isUpper();
        lower = lower || c.isLower();
    }
    // For the original "Maria" and the replacement "Anna", "MARIA" gives "ANNA", "maria" gives
    // "anna" and "MAria" leaves "Anna". Text without cased letters sets neither flag and also
    // leaves it unchanged.
    if (upper && !lower && found.toUpper() != original)
        return replacement.toUpper();
    if (lower && !upper && found.toLower() != original)
        return replacement.toLower();
    return replacement;
}

struct TPseudonymMatcher::Impl {
    pcre2_code *code = nullptr;
    ~Impl() { pcre2_code_free(code); }
};

TPseudonymMatcher::TPseudonymMatcher(const TPseudonymKey &k) : key(k), d(std::make_unique<Impl>())
{
    Node root;
    for (int i = 0; i < key.size(); ++i) {
        const QString o = NormalizedOriginal(key[i].Original).toCaseFolded();
        if (o.isEmpty())
            continue;
        Node *n = &root;
        for (char32_t c : o.toUcs4()) {
            auto &slot = n->next[QChar::toCaseFolded(c)];
            if (!slot)
                slot = std::make_unique<Node>();
            n = slot.get();
        }
        // Of entries with the same folded original the first one counts.
        if (n->entry < 0)
            n->entry = i;
    }
    // With no usable original code stays null and Find returns nothing; an empty pattern would
    // match at every position.
    if (root.next.empty())
        return;
    // The root's branches: a word edge is needed before an original that starts
    // with a letter of a spaced script; next to anything else there is one.
    QStringList spaced, other;
    for (const auto &[c, child] : root.next) {
        Pattern sub{key, Literal(c)};
        sub.Emit(*child, c);
        (IsSpacedWordChar(c) ? spaced : other).append(sub.out);
    }
    QStringList alts;
    if (!spaced.isEmpty())
        alts.append(QStringLiteral("(?<!") + SpacedWord + QStringLiteral(")(?:") + spaced.join(u'|') + QStringLiteral(")"));
    alts += other;
    const QString pattern = alts.join(u'|');
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The UTF check can be skipped because Literal escapes whatever is not ASCII. PCRE2_UCP makes
    // \s and \W go by Unicode properties.
    d->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                            PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS | PCRE2_NO_UTF_CHECK, &error, &offset, nullptr);
    if (!d->code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, 256);
        throw EPlatformError(QStringLiteral("The key cannot be searched for: %1.")
                                 .arg(QString::fromUtf16(reinterpret_cast<const char16_t *>(message))));
    }
    // The result can be ignored: without JIT code pcre2_match interprets the pattern.
    pcre2_jit_compile(d->code, PCRE2_JIT_COMPLETE);
}

TPseudonymMatcher::~TPseudonymMatcher() = default;

QList<TKeyMatch> TPseudonymMatcher::Find(const QString &text, const std::vector<bool> *skip) const
{
    QList<TKeyMatch> found;
    if (!d->code || text.isEmpty())
        return found;
    // Tags are blanked out to a character that is neither a word nor a blank, so
    // nothing matches into them and each is a word edge.
    QString masked;
    const QString *subject = &text;
    // skip is indexed by UTF-16 unit and must be at least as long as text. One unit replaces one
    // unit, so the offsets found also hold for the unmasked text.
    if (skip) {
        masked = text;
        for (qsizetype i = 0; i < masked.size(); ++i)
            if ((*skip)[i])
                masked[i] = QChar(0x1);
        subject = &masked;
    }
    // Made anew for each call, so concurrent calls share only the compiled code, which matching
    // does not change.
    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data *)> data(
        pcre2_match_data_create_from_pattern(d->code, nullptr), pcre2_match_data_free);
    const auto *s = reinterpret_cast<PCRE2_SPTR>(subject->utf16());
    const PCRE2_SIZE length = PCRE2_SIZE(subject->size());
    PCRE2_SIZE at = 0;
    uint32_t options = PCRE2_NO_UTF_CHECK;
    while (at < length) {
        // The whole text is passed with a start offset, not its remainder, so that the lookbehind
        // still sees the character before at.
        const int rc = pcre2_match(d->code, s, length, at, options, data.get(), nullptr);
        if (rc < 0) {
            if (rc == PCRE2_ERROR_NOMATCH)
                break;
            throw EPlatformError(QStringLiteral("The key could not be searched for (error %1).").arg(rc));
        }
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(data.get());
        TKeyMatch m;
        m.Begin = int(ov[0]);
        m.End = int(ov[1]);
        const PCRE2_SPTR mark = pcre2_get_mark(data.get());
        m.Entry = mark ? QString::fromUtf16(reinterpret_cast<const char16_t *>(mark)).toInt() : 0;
        m.SuffixBegin = m.End;
        if (key[m.Entry].Inflected && (*subject)[m.End - 1].toLower() == u's') {
            // The inflection is what follows the original itself.
            const QString o = NormalizedOriginal(key[m.Entry].Original);
            // For "Maria's" cutting 2 leaves the original; for "Marias" cutting 2 leaves "Mari",
            // then cutting 1 fits. "James" matched as itself fits neither, so its own s is not
            // taken for an ending.
            for (int cut : {2, 1}) {
                const QString core = subject->mid(m.Begin, m.End - m.Begin - cut).simplified();
                if (m.End - m.Begin > cut && core.compare(o, Qt::CaseInsensitive) == 0) {
                    m.SuffixBegin = m.End - cut;
                    break;
                }
            }
        }
        found.append(m);
        // The next search starts at the end of this match, so matches cannot overlap; the extra
        // step would keep an empty match from looping forever.
        at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
    }
    return found;
}

QString TPseudonymMatcher::ReplacementFor(const QString &text, const TKeyMatch &m) const
{
    const TPseudonym &p = key[m.Entry];
    const QString core = text.mid(m.Begin, m.SuffixBegin - m.Begin);
    // Blanks are normalized before comparing: "NATO HQ" broken over two lines would otherwise
    // differ from its original and force the replacement into capitals. With "Maria" replaced by
    // "Anna", "MARIA's" gives "ANNA's".
    return InCaseOf(p.Replacement, NormalizedOriginal(core), p.Original) + text.mid(m.SuffixBegin, m.End - m.SuffixBegin);
}
