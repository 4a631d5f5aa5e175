#include "app/TagViews.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "app/TagToolBar.h"
#include "codelist/CodeTree.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/Paths.h"

namespace {

// No image of an icon (at most 256 pixels a side) comes near this; a directory that
// claims more is not an icon's.
constexpr quint32 MaxIconImageBytes = 16u << 20;

quint32 littleEndian(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

} // namespace

QIcon LoadIconFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    const EInvalidGraphic invalid(QStringLiteral("Icon image is not valid: \"%1\"").arg(path));
    // Only the header and the directory are read first, then the one image taken;
    // the rest of the file, however large, is never read.
    const QByteArray header = f.read(6);
    if (header.size() < 6 || littleEndian(header, 0, 2) != 0 || littleEndian(header, 2, 2) != 1)
        throw invalid;
    const int count = int(littleEndian(header, 4, 2));
    const QByteArray directory = f.read(16 * qint64(count));
    if (count == 0 || directory.size() < 16 * count)
        throw invalid;
    struct Entry {
        QByteArray dirEntry;
        quint32 bytes, offset;
        int score;
    };
    QList<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const QByteArray e = directory.mid(16 * i, 16);
        const quint32 bytes = littleEndian(e, 8, 4), offset = littleEndian(e, 12, 4);
        if (bytes == 0 || bytes > MaxIconImageBytes || qint64(offset) + bytes > f.size())
            continue;
        const int width = static_cast<unsigned char>(e[0]) ? static_cast<unsigned char>(e[0]) : 256;
        // The image closest to 16 by 16; at equal distance the larger one.
        entries.append({e, bytes, offset, std::abs(width - 16) * 2 + (width < 16 ? 1 : 0)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.score < b.score; });
    for (const Entry &e : entries) {
        if (!f.seek(e.offset))
            continue;
        const QByteArray image = f.read(e.bytes);
        if (image.size() != qsizetype(e.bytes))
            continue;
        // A one-image icon file of that image for the decoder.
        QByteArray one = header.left(4) + QByteArray("\1\0", 2) + e.dirEntry.left(12) + QByteArray("\x16\0\0\0", 4) + image;
        QBuffer buf(&one);
        QImageReader reader(&buf, "ico");
        QImage img = reader.read();
        if (img.isNull())
            continue;
        if (img.size() != QSize(16, 16))
            img = img.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return QIcon(QPixmap::fromImage(img));
    }
    throw invalid;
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
    // is: escaped, blanks kept, no wrapping, each line break (LF CR included) one.
    static const QRegularExpression breaks(QStringLiteral("\n\r|\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    for (QString &line : lines)
        line = line.toHtmlEscaped();
    return QStringLiteral("<p style=\"white-space:pre\">") + lines.join(QLatin1String("<br>"))
           + QStringLiteral("</p>");
}

namespace {

const char *const CodeIndexProperty = "velmoraCode";

QAction *codeItem(const TTagArray &list, const QList<QIcon> &images, int i, QMenu *menu, const TTagHandler &execute)
{
    const TTagInfo &t = list[i];
    auto *item = new QAction(menu);
    item->setObjectName(QStringLiteral("mi%1").arg(i));
    item->setProperty(CodeIndexProperty, i);
    if (IsSeparator(t)) {
        item->setSeparator(true);
    } else {
        // "&" would turn the next letter into a shortcut mark.
        item->setText(TagCaption(t).replace('&', QLatin1String("&&")));
        if (i < images.size())
            item->setIcon(images[i]);
    }
    QObject::connect(item, &QAction::triggered, menu, [execute, item] { execute(item); });
    return item;
}

void addCodes(const TTagArray &list, const QList<QIcon> &images, const TCodeTree &tree, const QList<int> &codes,
              QMenu *menu, const TTagHandler &execute)
{
    for (int i : codes) {
        QAction *item = codeItem(list, images, i, menu, execute);
        if (tree.Children[i].isEmpty()) {
            menu->addAction(item);
            continue;
        }
        auto *sub = new QMenu(item->text(), menu);
        sub->setObjectName(QStringLiteral("menu%1").arg(i));
        sub->setIcon(item->icon());
        item->setParent(sub);
        sub->addAction(item);
        sub->addSeparator();
        addCodes(list, images, tree, tree.Children[i], sub, execute);
        menu->addMenu(sub);
    }
}

void collectItems(const QMenu *menu, QList<QAction *> &items)
{
    for (QAction *a : menu->actions()) {
        if (const int i = TagMenuIndex(a); i >= 0 && i < items.size())
            items[i] = a;
        if (a->menu())
            collectItems(a->menu(), items);
    }
}

} // namespace

void BuildTagMenu(const TTagArray &list, const QList<QIcon> &images, QMenu *menu, const TTagHandler &execute)
{
    for (QAction *a : menu->actions()) {
        menu->removeAction(a);
        if (QMenu *sub = a->menu(); sub && sub->parent() == menu)
            delete sub;
        else
            delete a;
    }
    const TCodeTree tree = CodeTreeOf(list);
    addCodes(list, images, tree, tree.Roots, menu, execute);
}

int TagMenuIndex(const QAction *item)
{
    const QVariant v = item ? item->property(CodeIndexProperty) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

QList<QAction *> TagMenuItems(const QMenu *menu)
{
    int n = 0;
    QList<QAction *> items;
    std::function<void(const QMenu *)> count = [&](const QMenu *m) {
        for (QAction *a : m->actions()) {
            n = std::max(n, TagMenuIndex(a) + 1);
            if (a->menu())
                count(a->menu());
        }
    };
    count(menu);
    items.resize(n);
    collectItems(menu, items);
    return items;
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
        // A click codes the selection and leaves the caret in the editor.
        b->setFocusPolicy(Qt::NoFocus);
        b->setText(FromAnsi(t.Abbr).replace('&', QLatin1String("&&")));
        if (i < images.size())
            b->setIcon(images[i]);
        b->setIconSize(QSize(16, 16));
        b->setToolTip(PlainToolTip(TagHint(t)));
        b->setAccessibleName(FromAnsi(t.Name));
        b->setAccessibleDescription(TagHint(t));
        QObject::connect(b, &QToolButton::clicked, bar, [execute, b] { execute(b); });
        bar->InsertFirst(b);
    }
    const TCodeTree tree = CodeTreeOf(list);
    bar->SetArrangement(tree.Order(), tree.Depth);
    // Screen readers go through the buttons in the order of their children: make
    // that the order they are seen in.
    for (int i : bar->ShownOrder())
        bar->Buttons()[i]->raise();
}
