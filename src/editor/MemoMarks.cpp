#include "editor/MemoMarks.h"

#include <QStringList>

#include "platform/Colors.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "editor/RichEdit.h"

QTextCharFormat MemoMark(const QColor &base)
{
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::DotLine);
    mark.setUnderlineColor(ReadableGrey(base, 3.0));
    return mark;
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
