#pragma once
// The 8-bit code page: the code set of the user's locale (nl_langinfo(CODESET)),
// UTF-8 on most systems. Code-list values, file paths and the find text are held
// in it; the document is UTF-16. Where the locale's code set is plain ASCII (the C
// or POSIX locale, ANSI_X3.4-1968), which would turn every other character into
// "?", the code page is UTF-8, as Qt takes it.
#include <QByteArray>
#include <QString>

// Name of the code set in use, for example "UTF-8" or "GB18030".
QByteArray AnsiCodeSet();
// True for the names of plain ASCII ("ANSI_X3.4-1968", "ASCII", "C", "POSIX" ...).
bool IsPlainAsciiCodeSet(const QByteArray &codeSet);
// True when the code set is UTF-8, which holds every character.
bool AnsiIsUtf8();
// Replace the code set (tests, and the odd user locale); empty restores the locale's.
void SetAnsiCodeSet(const QByteArray &codeSet);

// UTF-16 to the code page; a character it cannot hold becomes "?".
QByteArray ToAnsi(const QString &text);
// How many characters of text ToAnsi turns into "?" (a surrogate pair counts as one
// character), without keeping the converted bytes.
qsizetype UnrepresentableCount(const QString &text);
// The code page to UTF-16; a byte sequence that is not valid becomes U+FFFD.
QString FromAnsi(const QByteArray &bytes);
// The first characters of text that fit in maxWidth, each counted as a double-byte
// code page counts it (an ASCII character 1, any other character 2), never
// splitting a character: one that would not fit is dropped whole.
QByteArray AnsiLeftWidth(const QByteArray &text, int maxWidth);

// Converts bytes through an open iconv descriptor whose target is UTF-16LE and
// appends them to out. A byte sequence that is not valid becomes U+FFFD, or, when
// strict, stops the conversion and gives false.
bool AppendUtf16(void *iconvToUtf16, const QByteArray &bytes, QString &out, bool strict = false);
