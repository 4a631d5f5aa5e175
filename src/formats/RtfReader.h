#pragma once
// The RTF parser behind ReadRtf. It inserts what it reads at the cursor.
#include <QByteArray>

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

// progress hears how many of the bytes have been read.
void ParseRtf(const QByteArray &bytes, QTextCursor &cursor, const TProgress &progress = {});

// Windows code page of an RTF \fcharset value, 0 when the charset means "the
// document's default" (or is unknown).
int CodePageOfCharset(int charset);
