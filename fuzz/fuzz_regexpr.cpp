// The pattern engine: pattern and subject both from the input ("pattern\n--\n
// subject"). A fault or a limit is reported as ERegExpr; anything else is a bug.
#include "FuzzSupport.h"
#include "patterns/RegExpr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray pattern, subject;
    FuzzSplit(FuzzBytes(data, size), pattern, subject);
    const QString p = QString::fromUtf8(pattern);
    const QString s = QString::fromUtf8(subject);
    TRegExpr re;
    // The first byte picks the modifiers, so every flag combination is reached.
    static const char *const mods[] = {"", "i", "-s", "m", "-g", "x", "-r", "imx-gs"};
    re.SetModifiers(QString::fromLatin1(mods[size ? data[0] % 8 : 0]));
    re.SetExpression(p);
    try {
        int n = 0;
        if (re.Exec(s)) {
            do {
                for (int g = 0; g <= re.SubExprCount(); ++g) {
                    const int pos = re.MatchPos(g), len = re.MatchLen(g);
                    if (pos >= 0 && (pos > s.size() || pos + len > s.size()))
                        __builtin_trap();
                    re.Match(g);
                }
            } while (++n < 200 && re.ExecNext());
        }
    } catch (const ERegExpr &) {
    }
    return 0;
}
