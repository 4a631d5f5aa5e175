#pragma once
// The three views of the code list: icons, the editor's context menu and the
// coding panel. Button i, menu item i and image i stand for entry i, separators
// included, after every rebuild.
#include <QIcon>
#include <QList>
#include <functional>

#include "codelist/TagInfo.h"

class QAction;
class QMenu;
class TTagToolBar;

using TTagHandler = std::function<void(QObject *sender)>;

// Reads an .ico file as a 16 by 16 icon; throws EFileError when it cannot be read
// and EInvalidGraphic when it is no icon file.
QIcon LoadIconFile(const QString &path);

// Makes each entry's Ico absolute (relative paths are taken from the executable's
// folder) and loads image i for entry i, default.ico where there is none.
void LoadTagImages(TTagArray &list, QList<QIcon> &images);
// A code with codes under it gets a submenu, its own item at the top of it and its
// children after a divider; a list without a tree gives item i of the menu for
// entry i. TagMenuItems gives the item of every entry wherever it is.
void BuildTagMenu(const TTagArray &list, const QList<QIcon> &images, QMenu *menu, const TTagHandler &execute);
QList<QAction *> TagMenuItems(const QMenu *menu);
// The entry an item of BuildTagMenu stands for; -1 for any other action.
int TagMenuIndex(const QAction *item);
// Button i stands for entry i; the bar shows them in tree order, grouped.
void BuildTagToolBar(const TTagArray &list, const QList<QIcon> &images, TTagToolBar *bar, const TTagHandler &execute);

// "Name(Abbr): Begin...End", the caption of a code's menu item.
QString TagCaption(const TTagInfo &tag);
// The caption, then LF CR "Notes: " and the description when there is one.
QString TagHint(const TTagInfo &tag);
// A tooltip that shows text exactly as written, whatever it looks like.
QString PlainToolTip(const QString &text);
