#pragma once
#include <QApplication>

// The application: an error that slips past a command still ends in the default
// error report instead of unwinding through the event loop.
class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
