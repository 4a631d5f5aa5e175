#pragma once
#include <QTextCursor>
#include <QTextDocument>

#include "codelist/TagInfo.h"
#include "formats/Rtf.h"
#include "platform/Memos.h"

inline TTagInfo TestCode(const char *name, const char *begin, const char *end)
{
    TTagInfo t;
    t.Name = name;
    t.BeginTag = begin;
    t.EndTag = end;
    return t;
}

// An RTF file with red text and a memo on a segment of <a>.
inline QByteArray RtfWithMemo()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("Before <a>four");
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    c.insertText(QString::fromUtf8(" \xE7\xBA\xA2"), red);
    c.insertText("</a> after.");
    AddMemo(doc, 10, 16, "a memo");
    return WriteRtf(doc);
}
