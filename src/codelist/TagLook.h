#pragma once
// How a code shows: its image, its caption and its hint.
#include <QIcon>
#include <QList>
#include <QString>

#include "codelist/TagInfo.h"

// Makes each entry's Ico absolute (relative paths are taken from the executable's
// folder) and loads image i for entry i, default.ico where there is none.
void LoadTagImages(TTagArray &list, QList<QIcon> &images);
// "Name(Abbr): Begin...End", the caption of a code's menu item.
QString TagCaption(const TTagInfo &tag);
// The caption, then LF CR "Notes: " and the description when there is one.
QString TagHint(const TTagInfo &tag);
// A tooltip that shows text exactly as written, whatever it looks like.
QString PlainToolTip(const QString &text);
