#include "codelist/TagLook.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

#include "formats/IconFile.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

// A relative icon path is taken from the executable's folder; "\" separates folders.
namespace {

QString iconFilePath(const QByteArray &ico)
{
    QString p = FromAnsi(ico);
    if (!p.contains(QLatin1String(":\\")))
        p.replace('\\', '/');
    return p;
}

bool isAbsoluteIco(const QByteArray &ico) { return ico.contains(":\\") || ico.startsWith('/'); }

} // namespace

void LoadTagImages(TTagArray &list, QList<QIcon> &images)
{
    images.clear();
    const QByteArray exeDir = ToAnsi(ExeDir());
    std::optional<QIcon> fallback;
    for (TTagInfo &tag : list) {
        if (!isAbsoluteIco(tag.Ico))
            tag.Ico = exeDir + tag.Ico;
        const QFileInfo fi(iconFilePath(tag.Ico));
        if (!IsSeparator(tag) && fi.exists() && fi.isFile()) {
            images.append(LoadIconFile(fi.filePath()));
        } else {
            if (!fallback)
                fallback = LoadIconFile(FixedFile(QStringLiteral("default.ico")));
            images.append(*fallback);
        }
    }
}

QString TagCaption(const TTagInfo &t)
{
    return FromAnsi(t.Name + "(" + t.Abbr + "): " + t.BeginTag + "..." + t.EndTag);
}

QString TagHint(const TTagInfo &t)
{
    QString hint = TagCaption(t);
    if (!t.Description.isEmpty())
        hint += QStringLiteral("\n\rNotes: ") + FromAnsi(t.Description);
    return hint;
}

QString PlainToolTip(const QString &text)
{
    // Qt guesses whether a tooltip is markup, and a hint with <p> or <b> in its tags
    // would lose them. So the hint always goes as markup that shows the text as it
    // is: escaped, blanks kept, no wrapping, each line break (LF CR included) one.
    static const QRegularExpression breaks(QStringLiteral("\n\r|\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    for (QString &line : lines)
        line = line.toHtmlEscaped();
    return QStringLiteral("<p style=\"white-space:pre\">") + lines.join(QLatin1String("<br>"))
           + QStringLiteral("</p>");
}
