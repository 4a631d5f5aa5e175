#pragma once
// The three views of the code list: icons, the editor's context menu and the
// coding panel. Button i, menu item i and image i stand for entry i, separators
// included, after every rebuild.
#include <QIcon>
#include <QList>
#include <functional>

#include "codelist/TagInfo.h"

class QMenu;
class TTagToolBar;

using TTagHandler = std::function<void(QObject *sender)>;

// Reads an .ico file as a 16 by 16 icon; throws EFileError when it cannot be read
// and EInvalidGraphic when it is no icon file.
QIcon LoadIconFile(const QString &path);

// Makes each entry's Ico absolute (relative paths are taken from the executable's
// folder) and loads image i for entry i, default.ico where there is none.
void LoadTagImages(TTagArray &list, QList<QIcon> &images);
void BuildTagMenu(const TTagArray &list, const QList<QIcon> &images, QMenu *menu, const TTagHandler &execute);
void BuildTagToolBar(const TTagArray &list, const QList<QIcon> &images, TTagToolBar *bar, const TTagHandler &execute);

// "Name(Abbr): Begin...End", the caption of a code's menu item.
QString TagCaption(const TTagInfo &tag);
// The caption, then LF CR "Notes: " and the description when there is one.
QString TagHint(const TTagInfo &tag);
// A tooltip that shows text exactly as written, whatever it looks like.
QString PlainToolTip(const QString &text);
