#include "app/About.h"

#include "ui_About.h"

#include "app/Resources.h"
#include "platform/Colors.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

TfrmAbout *frmAbout = nullptr;

TfrmAbout::TfrmAbout(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                         | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TfrmAbout>())
{
    EnsureResources();
    ui->setupUi(this);
    Image1 = ui->Image1;
    Memo1 = ui->Memo1;
    Label1 = ui->Label1;
    setFixedSize(603, 556);

    // The memo reads as part of the window: button-face background, navy text.
    QPalette pal = palette();
    const QColor face = pal.color(QPalette::Button);
    pal.setColor(QPalette::Window, face);
    setPalette(pal);
    setAutoFillBackground(true);
    QPalette memo = Memo1->palette();
    memo.setColor(QPalette::Base, face);
    // Navy on a light face; on a dark one a lighter blue that still reads.
    memo.setColor(QPalette::Text, ReadableOn(QColor(0, 0, 128), face, 4.5));
    Memo1->setPalette(memo);
    Label1->adjustSize();
}

TfrmAbout::~TfrmAbout()
{
    // An older window that is destroyed must leave the pointer to a newer one alone.
    if (frmAbout == this)
        frmAbout = nullptr;
}

TfrmAbout *ShowAboutWindow(QWidget *owner)
{
    auto *w = new TfrmAbout(owner); // owned by owner
    const QScreen *screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // On a free area of 1920 by 1080 at 0,0 the 603 by 556 window lands at 658,262.
        QRect r(QPoint(), w->size());
        r.moveCenter(screen->availableGeometry().center());
        w->move(r.topLeft());
    }
    frmAbout = w;
    w->show();
    return w;
}
