#pragma once
// The code list: one entry per section of the user's INI file.
#include <QByteArray>
#include <QList>
#include <memory>

#include "formats/IniFile.h"

// Strings are 8-bit, in the code page.
struct TTagInfo {
    QByteArray Name;        // section name, trimmed; "-" is a separator
    QByteArray Abbr;        // at most 4 bytes; the button's caption
    QByteArray BeginTag;
    QByteArray EndTag;
    qint32 Color = 0;       // red in bits 0-7, green 8-15, blue 16-23
    QByteArray ColorHex;    // as written (RRGGBB), "000000" when none
    QByteArray Ico;
    QByteArray Description;
    QByteArray RegExpr;     // auto-coding pattern; empty: no auto-coding
    QByteArray RegExprCase; // "true" in any case: the pattern is case-sensitive
    QByteArray Shortcut;    // the code's own key, as written ("Ctrl+Shift+K"); may be empty
    QByteArray Parent;      // the section name of the code it belongs under, as written; empty at the top
};
using TTagArray = QList<TTagInfo>;

inline bool IsSeparator(const TTagInfo &t) { return t.Name == "-"; }
// The codes that are counted, listed and exchanged: no separators, no unnamed entries.
inline bool IsCountedCode(const TTagInfo &t) { return !IsSeparator(t) && !t.Name.isEmpty(); }
TTagArray CountedCodes(const TTagArray &tags);
// Where each of CountedCodes(tags) stands in tags.
QList<int> CountedIndexes(const TTagArray &tags);

extern TTagArray Tags;
extern std::unique_ptr<TIniFile> TagIniFile;

// Rebuilds list from the reader's file. A colour that does not convert throws
// EConvertError; the entries before it stay complete. A parent that is no code of
// the list, or parents that go round, throw ECodeTreeError (CodeTree.h) and leave
// the list empty: such a list is refused whole.
void ReadTagList(const TIniFile &reader, TTagArray &list);
