#pragma once
// The three views of the code list: icons, the editor's context menu and the
// coding panel. Button i, menu item i and image i stand for entry i, separators
// included, after every rebuild.
#include <QIcon>
#include <QList>
#include <functional>

#include "codelist/TagInfo.h"
#include "codelist/TagLook.h"

class QAction;
class QMenu;
class TTagToolBar;

using TTagHandler = std::function<void(QObject *sender)>;

// A code with codes under it gets a submenu, its own item at the top of it and its
// children after a divider; a list without a tree gives item i of the menu for
// entry i. TagMenuItems gives the item of every entry wherever it is.
void BuildTagMenu(const TTagArray &list, const QList<QIcon> &images, QMenu *menu, const TTagHandler &execute);
QList<QAction *> TagMenuItems(const QMenu *menu);
// The entry an item of BuildTagMenu stands for; -1 for any other action.
int TagMenuIndex(const QAction *item);
// Button i stands for entry i; the bar shows them in tree order, grouped.
void BuildTagToolBar(const TTagArray &list, const QList<QIcon> &images, TTagToolBar *bar, const TTagHandler &execute);
