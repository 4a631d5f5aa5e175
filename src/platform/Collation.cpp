#include "platform/Collation.h"

TCollation::TCollation(bool ignoreCase) : TCollation(QLocale::system(), ignoreCase) {}

TCollation::TCollation(const QLocale &locale, bool ignoreCase) : collator(locale)
{
    collator.setCaseSensitivity(ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // The C locale compares code points; its keys are the plain text and would
    // keep letter case apart, so fold the text itself.
    foldKeys = ignoreCase && locale.language() == QLocale::C;
    // QCollator sets itself up on its first comparison: done here, so that a shared
    // collator is ready before several threads compare with it.
    collator.compare(QString(), QString());
}

int TCollation::Compare(const QString &a, const QString &b) const { return collator.compare(a, b); }

QCollatorSortKey TCollation::SortKey(const QString &text) const
{
    return collator.sortKey(foldKeys ? text.toCaseFolded() : text);
}
