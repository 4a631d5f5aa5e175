#include "app/TagToolBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

static constexpr int BorderWidth = 1;
static constexpr int GroupGap = 6;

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
    order.clear();
    depth.clear();
    // Deleting now (not later) so that names tb0, tb1, ... are free for the rebuild.
    const QList<QWidget *> old = std::exchange(buttons, {});
    for (QWidget *w : old)
        delete w;
    updateGeometry();
}

void TTagToolBar::SetArrangement(const QList<int> &shownOrder, const QList<int> &depths)
{
    order = shownOrder.size() == buttons.size() ? shownOrder : QList<int>();
    depth = depths.size() == buttons.size() ? depths : QList<int>();
    place(width(), true);
    updateGeometry();
    update();
}

QList<int> TTagToolBar::ShownOrder() const
{
    if (!order.isEmpty())
        return order;
    QList<int> all;
    for (int i = 0; i < int(buttons.size()); ++i)
        all << i;
    return all;
}

int TTagToolBar::groupLength(const QList<int> &shown, int at) const
{
    if (depth.isEmpty() || depth[shown[at]] != 0)
        return 1;
    int n = 1;
    while (at + n < shown.size() && depth[shown[at + n]] > 0)
        ++n;
    return n;
}

int TTagToolBar::place(int width, bool apply) const
{
    int x = BorderWidth, y = BorderWidth, rowHeight = 0;
    const QList<int> shown = ShownOrder();
    int groupEnd = -1; // one past the group being placed
    for (int at = 0; at < shown.size(); ++at) {
        QWidget *w = buttons[shown[at]];
        const QSize s = w->size();
        // A little room on both sides of a group, so that two groups do not run together.
        if (at == groupEnd && x > BorderWidth)
            x += GroupGap;
        if (groupLength(shown, at) > 1) {
            groupEnd = at + groupLength(shown, at);
            if (x > BorderWidth)
                x += GroupGap;
        }
        // A group that would be cut by the row's end starts a row of its own, where
        // it fits in one.
        int groupWidth = 0;
        const int n = groupLength(shown, at);
        for (int k = 0; k < n; ++k)
            groupWidth += buttons[shown[at + k]]->width();
        const bool groupWraps = n > 1 && x + groupWidth > width - BorderWidth && groupWidth <= width - 2 * BorderWidth;
        if (x > BorderWidth && (x + s.width() > width - BorderWidth || groupWraps)) {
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

void TTagToolBar::paintEvent(QPaintEvent *)
{
    if (depth.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ground = palette().color(QPalette::Highlight);
    ground.setAlpha(38);
    QColor mark = palette().color(QPalette::Highlight);
    const QList<int> shown = ShownOrder();
    for (int at = 0; at < shown.size();) {
        const int n = groupLength(shown, at);
        if (n > 1) {
            // One tinted ground per row the group spans.
            QRect row;
            for (int k = 0; k < n; ++k) {
                const QRect r = buttons[shown[at + k]]->geometry();
                if (!row.isNull() && r.top() != row.top()) {
                    p.fillRect(row.adjusted(1, 1, -1, -1), ground);
                    row = QRect();
                }
                row = row.isNull() ? r : row.united(r);
            }
            p.fillRect(row.adjusted(1, 1, -1, -1), ground);
            // Under each code below the top one, a mark that steps in with its depth.
            for (int k = 1; k < n; ++k) {
                const QRect r = buttons[shown[at + k]]->geometry();
                const int inset = 4 + 12 * (depth[shown[at + k]] - 1);
                p.fillRect(QRect(r.left() + inset, r.bottom() - 2, r.width() - inset - 4, 2), mark);
            }
        }
        at += n;
    }
}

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
