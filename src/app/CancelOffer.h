#pragma once
// Lets the user stop a command that runs past a few seconds. The busy window keeps
// input out of the main window, so Cancel sits in a small window of its own beside
// it, shown only once the command has run that long.
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "platform/Errors.h"
#include "platform/Progress.h"

class TCancelOffer {
public:
    TCancelOffer(QWidget *window, const QString &what) : window(window), what(what) { clock.start(); }
    TCancelOffer(const TCancelOffer &) = delete;
    TCancelOffer &operator=(const TCancelOffer &) = delete;

    // Past the delay shows Cancel and lets events in now and then; throws
    // ECancelled once Cancel was pressed. Called as the work goes on.
    void Check()
    {
        if (clock.elapsed() < delayMs)
            return;
        if (!box)
            show();
        if (sinceEvents.isValid() && sinceEvents.elapsed() < 50)
            return;
        LetEventsIn();
        sinceEvents.start();
        if (cancelled)
            throw ECancelled();
    }
    // The button, once shown (for tests).
    QPushButton *Button() const { return box ? button : nullptr; }
    // How long a command runs before Cancel is offered; tests set it.
    static void SetDelay(int ms) { delayMs = ms; }

private:
    void show()
    {
        // A window of its own: the main window is disabled, and with it its children.
        box = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
        box->setWindowTitle(what);
        button = new QPushButton(QStringLiteral("Cancel"), box.get());
        QObject::connect(button, &QPushButton::clicked, [this] { cancelled = true; });
        box->adjustSize();
        if (window)
            box->move(window->geometry().center() - box->rect().center());
        box->show();
    }

    QPointer<QWidget> window;
    QString what;
    QElapsedTimer clock, sinceEvents;
    std::unique_ptr<QWidget> box;
    QPushButton *button = nullptr;
    bool cancelled = false;
    static inline int delayMs = 3000;
};
