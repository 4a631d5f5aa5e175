#pragma once
// Finds a key's originals in a text in one pass: one PCRE2 pattern made from all
// originals at once, shared prefixes shared (a trie), so that a key of hundreds of
// names costs little more than one. Whole words only, any case; where one original
// begins another ("Maria", "Maria Lopez") the longer is taken. Next to a Chinese
// or Japanese character there is always a word edge: such text has no spaces, and
// a name in it is a word all the same.
#include <QList>
#include <QString>

#include <memory>

#include "pseudonyms/Key.h"

struct TKeyMatch {
    int Begin = 0; // [Begin, End) in the text
    int End = 0;
    int Entry = 0; // index into the key
    int SuffixBegin = 0; // where the inflection ('s) starts; End when there is none
};

class TPseudonymMatcher {
public:
    explicit TPseudonymMatcher(const TPseudonymKey &key);
    ~TPseudonymMatcher();
    TPseudonymMatcher(const TPseudonymMatcher &) = delete;
    TPseudonymMatcher &operator=(const TPseudonymMatcher &) = delete;

    const TPseudonymKey &Key() const { return key; }
    // Every match in text, in order, none overlapping. Characters for which
    // skip[i] is true (tags) are never part of a match and are a word edge.
    // Safe to call from several threads at once.
    QList<TKeyMatch> Find(const QString &text, const std::vector<bool> *skip = nullptr) const;
    // What replaces the match m of text: the entry's replacement in the case of
    // the text where the text had it all in capitals or all in small letters,
    // then the inflection as the text had it.
    QString ReplacementFor(const QString &text, const TKeyMatch &m) const;

private:
    TPseudonymKey key;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The replacement for found text (an original in some case): in capitals where
// found is all capitals and differs from original, in small letters where it is
// all small letters and differs, as it is otherwise.
QString InCaseOf(const QString &replacement, const QString &found, const QString &original);
// True for a character after or before which a word never ends: a letter, digit,
// mark or "_" of a script that separates words by spaces (not Chinese or Japanese).
bool IsSpacedWordChar(char32_t c);
