#include "coding/AutoCode.h"

#include "coding/RegExpr.h"
#include "platform/CodePage.h"
#include "platform/RichEdit.h"
#include "platform/Strings.h"

QString WrapMatches(const QString &text, const QString &beginTag, const QString &endTag, const QString &pattern,
                    bool caseSensitive)
{
    TRegExpr re(pattern, !caseSensitive);
    return re.ReplaceAll(text, beginTag + QStringLiteral("$0") + endTag);
}

void AutoTag(TTagArray tags, TRichEdit &editor)
{
    for (const TTagInfo &tag : tags) {
        if (IsBlank(tag.RegExpr))
            continue;
        const bool caseSensitive = tag.RegExprCase.toLower() == "true";
        const QString result = WrapMatches(editor.Text(), FromAnsi(tag.BeginTag), FromAnsi(tag.EndTag),
                                           FromAnsi(tag.RegExpr), caseSensitive);
        editor.SetText(result);
    }
}
