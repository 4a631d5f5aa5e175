#pragma once
// The user locale's collation of UTF-16 texts, for sorting lists the way the
// user expects to read them.
#include <QCollator>
#include <QLocale>
#include <QString>

class TCollation {
public:
    // The user's locale (QLocale::system()).
    explicit TCollation(bool ignoreCase);
    TCollation(const QLocale &locale, bool ignoreCase);

    // Negative, 0 or positive as a sorts before, with or after b. With ignoreCase,
    // texts that differ only in letter case compare equal.
    int Compare(const QString &a, const QString &b) const;
    bool operator()(const QString &a, const QString &b) const { return Compare(a, b) < 0; }

    // A key that orders as Compare does: cheaper when one text takes part in many
    // comparisons (sorting).
    QCollatorSortKey SortKey(const QString &text) const;

private:
    QCollator collator;
    bool foldKeys = false;
};
