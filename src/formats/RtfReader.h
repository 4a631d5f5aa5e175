#pragma once
// The RTF parser behind ReadRtf. It inserts what it reads at the cursor.
#include <QByteArray>
#include <QString>

#include "platform/Progress.h"

class QTextCursor;

// The character formatting RTF carries, as its own numbers: font and colour are
// indexes into the file's tables.
struct RtfCharState {
    int font = -1;      // font number, -1 for none
    int halfPoints = 0; // 0: size not given
    int color = 0;      // colour table index, 0 for automatic
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool operator==(const RtfCharState &) const = default;
};

class TColorSource;

// progress hears how many of the bytes have been read. With coloring, at the start
// of an empty document, the text read is coloured with it; where it shows exactly
// the colours and mark sizes the file gives, they are left to it (true returned,
// and coloredText given the text coloured), else the file's formats are kept
// whole (false).
bool ParseRtf(const QByteArray &bytes, QTextCursor &cursor, const TProgress &progress = {},
              TColorSource *coloring = nullptr, QString *coloredText = nullptr);

// Windows code page of an RTF \fcharset value, 0 when the charset means "the
// document's default" (or is unknown).
int CodePageOfCharset(int charset);
