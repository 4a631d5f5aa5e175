#include "app/MemoMarks.h"

#include <QTextCursor>
#include <QTextDocument>

#include "platform/Colors.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "editor/RichEdit.h"

QList<QTextEdit::ExtraSelection> MemoMarks(const QTextDocument &doc, const QColor &base)
{
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::DotLine);
    mark.setUnderlineColor(ReadableGrey(base, 3.0));
    QList<QTextEdit::ExtraSelection> marks;
    for (const TMemo &m : AllMemos(doc)) {
        QTextCursor c(const_cast<QTextDocument *>(&doc));
        c.setPosition(m.Start);
        c.setPosition(m.End, QTextCursor::KeepAnchor);
        marks.append({c, mark});
    }
    return marks;
}

QString MemoToolTip(const TRichEdit &editor, int index)
{
    // Markup that shows the memo as it is: escaped, its own line breaks kept, so
    // that a memo reading like markup is never taken for it.
    QStringList parts;
    for (const TMemoPlace &p : MemosAt(editor, index)) {
        QString part = p.Memo.Text.toHtmlEscaped().replace(u'\n', QLatin1String("<br>"));
        if (!p.Memo.Author.isEmpty())
            part += QLatin1String("<br><i>") + p.Memo.Author.toHtmlEscaped() + QLatin1String("</i>");
        parts.append(part);
    }
    if (parts.isEmpty())
        return QString();
    return QLatin1String("<p style=\"white-space:pre-wrap\">") + parts.join(QLatin1String("<hr>"))
           + QLatin1String("</p>");
}
