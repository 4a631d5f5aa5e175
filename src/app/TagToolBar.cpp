#include "app/TagToolBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

static constexpr int BorderWidth = 1;

TTagToolBar::TTagToolBar(QWidget *parent) : QWidget(parent)
{
    // The flag tells the coding panel's scroll area to give the bar the height its
    // rows need, so that a row the panel is too low for is scrolled to, not cut off.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TTagToolBar::InsertFirst(QWidget *button)
{
    button->setParent(this);
    buttons.prepend(button);
    button->show();
    place(width(), true);
    updateGeometry();
}

void TTagToolBar::Clear()
{
    // Deleting now (not later) so that names tb0, tb1, ... are free for the rebuild.
    const QList<QWidget *> old = std::exchange(buttons, {});
    for (QWidget *w : old)
        delete w;
    updateGeometry();
}

int TTagToolBar::place(int width, bool apply) const
{
    int x = BorderWidth, y = BorderWidth, rowHeight = 0;
    for (QWidget *w : buttons) {
        const QSize s = w->size();
        if (x > BorderWidth && x + s.width() > width - BorderWidth) {
            x = BorderWidth;
            y += rowHeight;
            rowHeight = 0;
        }
        if (apply)
            w->move(x, y);
        x += s.width();
        rowHeight = std::max(rowHeight, s.height());
    }
    return y + rowHeight + BorderWidth;
}

int TTagToolBar::heightForWidth(int width) const { return place(width, false); }

QSize TTagToolBar::sizeHint() const { return QSize(width() > 0 ? width() : 480, place(std::max(width(), 480), false)); }

QSize TTagToolBar::minimumSizeHint() const { return QSize(80, 41); }

void TTagToolBar::resizeEvent(QResizeEvent *) { place(width(), true); }

TToolSeparator::TToolSeparator(QWidget *parent) : QWidget(parent) {}

void TToolSeparator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    opt.rect = QRect(width() / 2 - 1, 4, 2, height() - 8);
    opt.state |= QStyle::State_Horizontal;
    style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &opt, &p, this);
}
