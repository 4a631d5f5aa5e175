#pragma once
// Trimming removes leading and trailing characters whose code is 32 or less;
// a text is blank when nothing is left.
#include <QByteArray>
#include <QString>

// Narrows the range [b, e) of s as TrimText narrows a whole text.
template <typename Index>
inline void TrimRange(const QString &s, Index &b, Index &e)
{
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
}

inline QString TrimText(const QString &s)
{
    qsizetype b = 0, e = s.size();
    TrimRange(s, b, e);
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

inline QByteArray TrimText(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

inline bool IsBlank(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

inline bool IsBlank(const QByteArray &s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) > 32)
            return false;
    return true;
}

// Value of a hexadecimal digit in either case, or -1.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "3 notes", "1 user".
inline QString CountOf(qsizetype n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}
