#include "pseudonyms/Suggestions.h"

#include <QRegularExpression>

#include <algorithm>

#include "pseudonyms/Pseudonymise.h"
#include "study/Agreement.h"

namespace {

const QRegularExpression Speaker(QStringLiteral("^[ \\t]*(\\p{Lu}[\\w.' -]{0,30}?)[ \\t]*:"),
                                 QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption);
// A word with a capital first, the rest in small letters or all in capitals
// ("Tom", "TOM"), and runs of such words.
const QRegularExpression Capitalised(
    QStringLiteral("\\b\\p{Lu}(?:[\\p{Ll}'’-]+|[\\p{Lu}'’-]+)(?:[ \\t]+\\p{Lu}(?:[\\p{Ll}'’-]+|[\\p{Lu}'’-]+))*\\b"),
    QRegularExpression::UseUnicodePropertiesOption);
const QRegularExpression Email(QStringLiteral("[\\w.+-]+@[\\w-]+(?:\\.[\\w-]+)+"),
                               QRegularExpression::UseUnicodePropertiesOption);
const QRegularExpression Phone(QStringLiteral("(?<![\\w+])\\+?\\d[\\d ()/-]{5,}\\d(?!\\w)"));
const QRegularExpression Date(QStringLiteral(
    "\\b\\d{1,2}[./-]\\d{1,2}[./-]\\d{2,4}\\b|\\b\\d{4}-\\d{2}-\\d{2}\\b|\\d{4}年\\d{1,2}月\\d{1,2}日|"
    "\\b\\d{1,2}\\.? (?:January|February|March|April|May|June|July|August|September|October|November|December) \\d{4}\\b|"
    "\\b(?:January|February|March|April|May|June|July|August|September|October|November|December) \\d{1,2},? \\d{4}\\b"));

const QStringList Months = {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                            QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"),
                            QStringLiteral("July"), QStringLiteral("August"), QStringLiteral("September"),
                            QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};

// Whether a word at position starts a sentence: nothing but blanks since the
// text's or the line's start, or since ".", "!", "?" or ":".
bool AtSentenceStart(const QString &text, qsizetype position)
{
    for (qsizetype i = position - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c == u' ' || c == u'\t' || c == u'"' || c == u'“' || c == u'(')
            continue;
        return c == u'\n' || c == u'\r' || c == u'.' || c == u'!' || c == u'?' || c == u':' || c == QChar(0x3002);
    }
    return true;
}

} // namespace

TSuggester::TSuggester(const TPseudonymKey &key, const TTagArray &t) : tags(t)
{
    for (const TPseudonym &p : key)
        known.append(p.Original.toCaseFolded());
}

void TSuggester::count(const QString &text, const QString &kind)
{
    const QString folded = text.simplified().toCaseFolded();
    if (folded.isEmpty() || known.contains(folded))
        return;
    for (TSuggestion &s : found)
        if (s.Kind == kind && s.Text.toCaseFolded() == folded) {
            ++s.Count;
            return;
        }
    found.append({text.simplified(), kind, 1});
}

void TSuggester::Add(const QString &coded)
{
    // Tags become blanks, so that a tag is a word edge and never a suggestion.
    const TUncodedText uncoded = UncodeText(coded, tags.isEmpty() ? AngleTags() : CountedCodes(tags));
    QString text(coded.size(), u' ');
    for (qsizetype i = 0; i < uncoded.Text.size(); ++i)
        text[uncoded.Source[i]] = uncoded.Text[i];
    QStringList speakers;
    for (auto it = Speaker.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        count(m.captured(1), QStringLiteral("speaker"));
        speakers.append(m.captured(1));
    }
    for (auto it = Capitalised.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString words = m.captured();
        qsizetype at = m.capturedStart();
        if (words == words.toUpper()) {
            // In capitals the case says nothing of a sentence's start, and one such
            // word is mostly an abbreviation ("NHS"): names are two words or more.
            if ((words.contains(u' ') || words.contains(u'\t')) && !speakers.contains(words))
                count(words, QStringLiteral("name"));
            continue;
        }
        if (AtSentenceStart(text, at)) {
            // The sentence's first word says nothing; the rest of the run may.
            const qsizetype space = words.indexOf(u' ');
            if (space < 0)
                continue;
            words = words.mid(space + 1);
        }
        if (words.size() > 1 && !speakers.contains(words) && !Months.contains(words))
            count(words, QStringLiteral("name"));
    }
    for (auto it = Email.globalMatch(text); it.hasNext();)
        count(it.next().captured(), QStringLiteral("e-mail"));
    for (auto it = Phone.globalMatch(text); it.hasNext();) {
        const QString p = it.next().captured();
        const auto digits = std::count_if(p.begin(), p.end(), [](QChar c) { return c.isDigit(); });
        if (digits >= 7 && digits <= 15 && !Date.match(p).hasMatch())
            count(p, QStringLiteral("phone"));
    }
    for (auto it = Date.globalMatch(text); it.hasNext();)
        count(it.next().captured(), QStringLiteral("date"));
}

QList<TSuggestion> TSuggester::Result() const
{
    QList<TSuggestion> out = found;
    std::stable_sort(out.begin(), out.end(), [](const TSuggestion &a, const TSuggestion &b) {
        return a.Count != b.Count ? a.Count > b.Count : a.Text < b.Text;
    });
    return out;
}
