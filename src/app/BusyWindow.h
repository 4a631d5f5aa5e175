#pragma once
// Disables a window for a command's duration and shows that work is going on;
// enabled again however the command ends.
#include <QApplication>
#include <QProgressBar>
#include <QWidget>

#include <algorithm>

#include "platform/Progress.h"

class TBusyWindow {
public:
    // progress: a bar beside the three panels, so none of them loses its text.
    TBusyWindow(QWidget *w, QProgressBar *progress, const QString &what) : w(w), progress(progress)
    {
        w->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        progress->setFormat(what);
        progress->setRange(0, 0);
        progress->show();
    }
    ~TBusyWindow()
    {
        Idle();
        w->setEnabled(true);
    }
    TBusyWindow(const TBusyWindow &) = delete;
    TBusyWindow &operator=(const TBusyWindow &) = delete;

    // How far the work has come; the bar is repainted at once, since a command
    // that reports progress seldom lets the window's events run.
    void Progress(qint64 done, qint64 total)
    {
        if (!busy || total <= 0)
            return;
        const int value = int(std::clamp<qint64>(done * 1000 / total, 0, 1000));
        if (progress->maximum() == 1000 && progress->value() == value)
            return;
        progress->setRange(0, 1000);
        progress->setValue(value);
        progress->repaint();
    }
    // A callback that reports to this window.
    TProgress Reporter()
    {
        return [this](qint64 done, qint64 total) { Progress(done, total); };
    }

    // The work is done but the window stays disabled (a message box is up).
    void Idle()
    {
        if (!busy)
            return;
        busy = false;
        progress->hide();
        QApplication::restoreOverrideCursor();
    }

private:
    QWidget *w;
    QProgressBar *progress;
    bool busy = true;
};
