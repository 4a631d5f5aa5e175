#pragma once
// Keeps input out of a window for a command's duration and shows that work is going
// on; the window is itself again however the command ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProgressBar>
#include <QWidget>

#include <algorithm>

#include "platform/Progress.h"

class TBusyWindow {
public:
    // progress: a bar beside the three panels, so none of them loses its text.
    // The window is disabled only once events are let in (a long pass), the work is
    // shown (Show) or its progress painted: input cannot reach a window whose events
    // do not run, and a short command need not repaint all of it twice.
    TBusyWindow(QWidget *w, QProgressBar *progress, const QString &what) : w(w), progress(progress)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        progress->setFormat(what);
        progress->setRange(0, 0);
        progress->show();
        sincePaint.start();
        previousGate = SetEventGate([this] { engage(); });
    }
    ~TBusyWindow()
    {
        Idle();
        SetEventGate(std::move(previousGate));
        {
            // What the user typed or clicked while the window was busy, even while
            // no events ran, goes nowhere now rather than into the document later:
            // a key meant for a command that was not ready yet would edit the text.
            TInputDrop drop;
            QApplication::processEvents();
        }
        if (engaged)
            w->setEnabled(true);
    }
    TBusyWindow(const TBusyWindow &) = delete;
    TBusyWindow &operator=(const TBusyWindow &) = delete;

    // For a command whose window is disabled throughout, however short it is.
    void Disable() { engage(); }
    // Before work that lets no events run for long: the busy window is painted first.
    void Show()
    {
        engage();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    // How far the work has come; the bar is repainted at once, since a command
    // that reports progress seldom lets the window's events run. Not in the first
    // tenth of a second, nor more often than every 40 ms: a short command need not
    // show it.
    void Progress(qint64 done, qint64 total)
    {
        if (!busy || total <= 0 || sincePaint.elapsed() < (painted ? repaintMs : firstPaintMs))
            return;
        const int value = int(std::clamp<qint64>(done * 1000 / total, 0, 1000));
        if (progress->maximum() == 1000 && progress->value() == value)
            return;
        engage();
        progress->setRange(0, 1000);
        progress->setValue(value);
        progress->repaint();
        painted = true;
        sincePaint.start();
    }
    // How long a command runs before its bar is first painted, and how often after;
    // tests set them so that what they see does not hang on the machine's speed.
    static void SetPaintDelays(int firstMs, int repaintEveryMs)
    {
        firstPaintMs = firstMs;
        repaintMs = repaintEveryMs;
    }

    // A callback that reports to this window.
    TProgress Reporter()
    {
        return [this](qint64 done, qint64 total) { Progress(done, total); };
    }

    // The work is done but the window stays busy (a message box is up).
    void Idle()
    {
        if (!busy)
            return;
        busy = false;
        progress->hide();
        QApplication::restoreOverrideCursor();
    }

private:
    // Swallows every key, click and wheel turn while it lives.
    class TInputDrop : public QObject {
    public:
        TInputDrop() { qApp->installEventFilter(this); }
        ~TInputDrop() override { qApp->removeEventFilter(this); }

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::InputMethod:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                return true;
            default:
                return false;
            }
        }
    };

    void engage()
    {
        if (engaged)
            return;
        engaged = true;
        w->setEnabled(false);
    }

    QWidget *w;
    QProgressBar *progress;
    TEventGate previousGate;
    bool busy = true;
    bool engaged = false;
    bool painted = false;
    QElapsedTimer sincePaint;
    static inline int firstPaintMs = 100;
    static inline int repaintMs = 40;
};
