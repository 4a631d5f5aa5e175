/*
 * Puts a pane into a hidden dock on the window's right and sets up the dock's own toggle action,
 * through which it is shown.
 */
#include "app/Docks.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>

QDockWidget *AddPaneDock(QMainWindow &window, QWidget *pane, const QString &title, const QString &name,
                         const QString &toggleName, const QKeySequence &key)
{
    auto *dock = new QDockWidget(title, &window);
    // QMainWindow's saveState and restoreState know a dock by this name.
    dock->setObjectName(name);
    dock->setWidget(pane);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->hide();
    QAction *toggle = dock->toggleViewAction();
    toggle->setObjectName(toggleName);
    toggle->setText(title);
    toggle->setShortcut(key);
    return dock;
}
