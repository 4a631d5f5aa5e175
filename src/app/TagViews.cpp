/*
 * Builds the coding menu and the coding bar from the same code list, so that menu item i and bar
 * button i both stand for list[i]. The menu is nested by the code tree, so each item carries its
 * index as a property, which is read back to return the items in list order. The bar ties a button
 * to its code by position alone. Both builders drop what they built before, so pointers to earlier
 * items or buttons must not be kept.
 */
#include "app/TagViews.h"

#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "app/TagToolBar.h"
#include "codelist/CodeTree.h"
#include "platform/CodePage.h"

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

// Recurses through the tree. A code with others under it becomes a submenu that opens with the
// code itself, so it can still be chosen: code 2 over 3 and 4 gives menu2 holding mi2, a divider,
// mi3 and mi4.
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
        // The submenu must own the item: BuildTagMenu deletes only the menu's direct actions and
        // submenus, so an item left with the outer menu would outlive the rebuild.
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
        // A submenu owns the action that stands for it, so the submenu is deleted and its action
        // goes along.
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
    // 0 is a real index, so an action without the property, such as a submenu's own entry, gives
    // -1.
    return v.isValid() ? v.toInt() : -1;
}

// The first pass finds the highest index, the second fills the slots. Indexes 0 and 2 alone give
// three slots, with slot 1 null.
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
    // InsertFirst prepends, so counting down leaves Buttons() in list order. Separators take a
    // position too.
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
    // Must follow the loop: SetArrangement drops lists whose size differs from the button count.
    bar->SetArrangement(tree.Order(), tree.Depth);
    // Screen readers go through the buttons in the order of their children: make
    // that the order they are seen in.
    for (int i : bar->ShownOrder())
        bar->Buttons()[i]->raise();
}
