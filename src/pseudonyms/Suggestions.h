#pragma once
// Words that may need a pseudonym, found in the documents for the user to take
// into the key; nothing is replaced by finding them. Looked for in the text outside
// tags:
//   speaker   a label at a line's start before ":" ("Maria:", "Dr. Lopez:")
//   name      capitalised words not at a sentence's start, runs of them as one
//             ("met Maria Lopez in Leeds": "Maria Lopez", "Leeds")
//             or two or more words in capitals anywhere ("TOM BAKER")
//   e-mail    name@host.domain
//   phone     a run of digits, blanks, ( ) / - and a leading +, holding 7 to 15 digits
//   date      31.12.2024, 12/31/24, 2024-12-31, 3 March 2024, March 3, 2024, 2024年3月1日
#include <QList>
#include <QString>
#include <QStringList>

#include "codelist/TagInfo.h"
#include "pseudonyms/Key.h"

struct TSuggestion {
    QString Text;
    QString Kind; // "speaker", "name", "e-mail", "phone", "date"
    int Count = 0;
};
// Collects suggestions over texts one at a time; what the key already holds (in
// any case) is left out.
class TSuggester {
public:
    TSuggester(const TPseudonymKey &key, const TTagArray &tags);
    void Add(const QString &text);
    // Most frequent first, then by text.
    QList<TSuggestion> Result() const;

private:
    QStringList known;
    TTagArray tags;
    QList<TSuggestion> found;
    void count(const QString &text, const QString &kind);
};
