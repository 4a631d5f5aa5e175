#include "app/TagViews.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>

#include "app/TagToolBar.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/Paths.h"

QIcon LoadIconFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (bytes.size() < 6 || bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 1 || bytes[3] != 0)
        throw EInvalidGraphic(QStringLiteral("Icon image is not valid: \"%1\"").arg(path));
    QBuffer buf;
    buf.setData(bytes);
    QImageReader reader(&buf, "ico");
    // Take the image closest to 16 by 16 of those the file holds.
    QImage best;
    int bestScore = INT_MAX;
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        QImage img = reader.read();
        if (img.isNull())
            continue;
        int score = std::abs(img.width() - 16) * 2 + (img.width() < 16 ? 1 : 0);
        if (score < bestScore) {
            best = img;
            bestScore = score;
        }
    }
    if (best.isNull())
        throw EInvalidGraphic(QStringLiteral("Icon image is not valid: \"%1\"").arg(path));
    if (best.size() != QSize(16, 16))
        best = best.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QIcon(QPixmap::fromImage(best));
}

// A relative icon path is taken from the executable's folder; "\" separates folders.
static QString iconFilePath(const QByteArray &ico)
{
    QString p = FromAnsi(ico);
    if (!p.contains(QLatin1String(":\\")))
        p.replace('\\', '/');
    return p;
}

static bool isAbsoluteIco(const QByteArray &ico) { return ico.contains(":\\") || ico.startsWith('/'); }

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
    // is: escaped, blanks kept, each line break (LF CR included) one break.
    static const QRegularExpression breaks(QStringLiteral("\n\r|\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    for (QString &line : lines)
        line = line.toHtmlEscaped();
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + lines.join(QLatin1String("<br>"))
           + QStringLiteral("</p>");
}

void BuildTagMenu(const TTagArray &list, const QList<QIcon> &images, QMenu *menu, const TTagHandler &execute)
{
    for (QAction *a : menu->actions()) {
        menu->removeAction(a);
        delete a;
    }
    for (int i = 0; i < list.size(); ++i) {
        const TTagInfo &t = list[i];
        auto *item = new QAction(menu);
        item->setObjectName(QStringLiteral("mi%1").arg(i));
        if (IsSeparator(t)) {
            item->setSeparator(true);
        } else {
            // "&" would turn the next letter into a shortcut mark.
            item->setText(TagCaption(t).replace('&', QLatin1String("&&")));
            if (i < images.size())
                item->setIcon(images[i]);
        }
        QObject::connect(item, &QAction::triggered, menu, [execute, item] { execute(item); });
        menu->addAction(item);
    }
}

void BuildTagToolBar(const TTagArray &list, const QList<QIcon> &images, TTagToolBar *bar, const TTagHandler &execute)
{
    bar->Clear();
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        const TTagInfo &t = list[i];
        const QString name = QStringLiteral("tb%1").arg(i);
        if (IsSeparator(t)) {
            auto *sep = new TToolSeparator(bar);
            sep->setObjectName(name);
            sep->setFixedSize(15, 39);
            bar->InsertFirst(sep);
            continue;
        }
        auto *b = new QToolButton(bar);
        b->setObjectName(name);
        b->setFixedSize(75, 39);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setText(FromAnsi(t.Abbr).replace('&', QLatin1String("&&")));
        if (i < images.size())
            b->setIcon(images[i]);
        b->setIconSize(QSize(16, 16));
        b->setToolTip(PlainToolTip(TagHint(t)));
        QObject::connect(b, &QToolButton::clicked, bar, [execute, b] { execute(b); });
        bar->InsertFirst(b);
    }
}
