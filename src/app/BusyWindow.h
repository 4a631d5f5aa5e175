#pragma once
// Disables a window for a command's duration and shows that work is going on;
// enabled again however the command ends.
#include <QApplication>
#include <QProgressBar>
#include <QWidget>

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
