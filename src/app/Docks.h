#pragma once
// A pane beside the document in a dock of its own.
#include <QKeySequence>
#include <QString>

class QDockWidget;
class QMainWindow;
class QWidget;

// The dock "title" of window around pane, hidden at first, on the right; its
// toggle (named toggleName, with the dock's title) answers key anywhere in the window.
QDockWidget *AddPaneDock(QMainWindow &window, QWidget *pane, const QString &title, const QString &name,
                         const QString &toggleName, const QKeySequence &key);
