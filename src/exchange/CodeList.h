#pragma once
// Between this program's code list (INI) and an exchange codebook.
#include <QByteArray>
#include <QList>
#include <QString>

#include "codelist/TagInfo.h"
#include "exchange/CodedText.h"
#include "exchange/Project.h"

// One section of a code list, in UTF-16; the INI file holds it in UTF-8.
struct TCodeListEntry {
    QString Name, Abbr, BeginTag, EndTag, ColorHex, Ico, Description, RegExpr, RegExprCase;
    QString Parent = {}; // the section of the code it is nested in
};

// A codebook's codes as code list entries, one per code, in order. A name that
// would not survive as a section (line breaks, blank, "-", the same as an earlier
// one in any letter case) is made safe and unique; each code gets the tags <t> and
// </t>, t its name with every character but letters, digits, "_" and "-" made "_",
// unique. A code whose name is in known (the loaded code list) keeps that entry.
// A nested code gets its parent's section as its parent.
QList<TCodeListEntry> CodeListFromCodebook(const QList<TExchangeCode> &codes, const TTagArray &known = {});
// The INI text of entries (UTF-8 with its mark), which ReadTagList reads back.
QByteArray CodeListIni(const QList<TCodeListEntry> &entries);
QList<TTagPair> TagPairs(const QList<TCodeListEntry> &entries);

// A loaded code list as a codebook: separators and nameless entries left out; a
// code's GUID follows from its name, so it stays the same across exports; the
// code tree is kept (Parent).
struct TCodebookOfList {
    QList<TExchangeCode> Codes;
    QList<TTagPair> Tags; // each code's tags, as in the document
};
TCodebookOfList CodebookFromCodeList(const TTagArray &tags);
