#pragma once
// A window's part found by its object name, for tests and benchmarks that look
// into a window whose widgets are its own.
#include <QObject>
#include <QString>
#include <QtWidgets>

#include "editor/Backup.h"
#include "app/FindDialog.h"
#include "app/TagToolBar.h"
#include "app/WindowState.h"
#include "editor/RichEdit.h"

template <class T> T *Child(const QObject &parent, const char *name)
{
    return parent.findChild<T *>(QString::fromLatin1(name));
}
