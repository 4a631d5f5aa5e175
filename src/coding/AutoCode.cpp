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
    // Each code works on the text the codes before it left, exactly as the editor
    // would report it; the editor takes the result once, at the end, as one step
    // to undo (also when a faulty pattern ends the run, so the earlier codes'
    // changes stay).
    QString text = editor.Text();
    try {
        for (const TTagInfo &tag : tags) {
            if (IsBlank(tag.RegExpr))
                continue;
            const bool caseSensitive = tag.RegExprCase.toLower() == "true";
            text = TRichEdit::NormalizedText(WrapMatches(text, FromAnsi(tag.BeginTag), FromAnsi(tag.EndTag),
                                                         FromAnsi(tag.RegExpr), caseSensitive));
        }
    } catch (...) {
        editor.ReplaceAllText(text);
        throw;
    }
    editor.ReplaceAllText(text);
}
