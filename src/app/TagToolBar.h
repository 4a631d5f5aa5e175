#pragma once
// The coding panel's bar: buttons in order, wrapping into further rows when they
// do not fit. Buttons() is the position order that ties button i to code i.
#include <QList>
#include <QWidget>

class TTagToolBar : public QWidget {
    Q_OBJECT
public:
    explicit TTagToolBar(QWidget *parent = nullptr);

    const QList<QWidget *> &Buttons() const { return buttons; }
    // Puts a button (or separator) in front of all buttons already on the bar.
    void InsertFirst(QWidget *button);
    // Releases every button.
    void Clear();
    // Shows the buttons in order (indexes into Buttons()), each at its depth in the
    // code tree: a code at the top and the codes under it form a group, kept in one
    // row where it fits and drawn on a tinted ground. Empty: in Buttons() order.
    void SetArrangement(const QList<int> &order, const QList<int> &depth);
    // The indexes of the buttons in the order they are shown.
    QList<int> ShownOrder() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int place(int width, bool apply) const;
    // The shown run of buttons from position at that a group takes.
    int groupLength(const QList<int> &shown, int at) const;
    QList<QWidget *> buttons;
    QList<int> order, depth;
};

// A divider between groups of codes.
class TToolSeparator : public QWidget {
    Q_OBJECT
public:
    explicit TToolSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
