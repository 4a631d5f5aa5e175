// Replacement templates: "pattern\n--\ntemplate", applied to a fixed subject and
// to every match of it.
#include "FuzzSupport.h"
#include "patterns/RegExpr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray pattern, templ;
    FuzzSplit(FuzzBytes(data, size), pattern, templ);
    // With the second half empty, the first half becomes the template and the swap leaves the
    // pattern empty, so the fixed pattern below is used.
    if (templ.isEmpty())
        std::swap(pattern, templ);
    if (pattern.isEmpty())
        pattern = "(a+)(b*)(c)?";
    const QString subject = QStringLiteral(u"aab c aaac abcabc \u4e2d\u6587 aaa\r\nbbb");
    const QString t = QString::fromUtf8(templ);
    TRegExpr re(QString::fromUtf8(pattern));
    try {
        if (re.Exec(subject)) {
            // Needs a current match, so it runs only after Exec succeeds; ReplaceAll does its own
            // searching.
            re.Substitute(t);
        }
        re.ReplaceAll(subject, t);
    } catch (const ERegExpr &) {
    }
    return 0;
}
