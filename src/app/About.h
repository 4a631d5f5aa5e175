#pragma once
// The About window: a picture, a date and a short introduction to the program.
#include <QDialog>
#include <memory>

class QLabel;
class QPlainTextEdit;
namespace Ui {
class TfrmAbout;
}

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // A separate top-level window that lives as long as owner.
    explicit TfrmAbout(QWidget *owner);
    ~TfrmAbout() override;

    QLabel *Image1;
    QPlainTextEdit *Memo1;
    QLabel *Label1;

private:
    std::unique_ptr<Ui::TfrmAbout> ui;
};

// The newest About window; null until one is shown and after it is destroyed.
extern TfrmAbout *frmAbout;

// Creates another About window owned by owner, shows it centred on the screen
// without blocking, makes it frmAbout and returns it. Closing it only hides it.
TfrmAbout *ShowAboutWindow(QWidget *owner);
