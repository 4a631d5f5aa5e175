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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int place(int width, bool apply) const;
    QList<QWidget *> buttons;
};

// A divider between groups of codes.
class TToolSeparator : public QWidget {
    Q_OBJECT
public:
    explicit TToolSeparator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
