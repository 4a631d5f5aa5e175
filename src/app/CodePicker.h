#pragma once
// Coding from the keyboard: a popup at the caret that finds a code by typing part
// of its name or abbreviation, and the keys that apply a code directly.
#include <QFrame>
#include <QKeySequence>
#include <QList>

#include "codelist/TagInfo.h"

class QLineEdit;
class QListWidget;

class TCodePicker : public QFrame {
    Q_OBJECT
public:
    explicit TCodePicker(QWidget *parent = nullptr);

    // The codes to offer (separators are left out); made once per code list, so
    // that opening costs nothing.
    void SetCodes(const TTagArray &tags);
    // Opens at a global position (the caret's) with an empty filter and the first
    // code chosen.
    void Popup(const QPoint &globalPos);
    // Shows only codes whose name or abbreviation contains text (case ignored).
    void SetFilter(const QString &text);
    // The code chosen now, or -1.
    int CurrentCode() const;

    QLineEdit *FilterEdit() const { return filter; }
    QListWidget *List() const { return list; }

signals:
    // Enter, or a click on a code: its index in the code list. The popup closes.
    void CodePicked(int code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pick();
    void chooseFirstShown();

    QLineEdit *filter;
    QListWidget *list;
};

// The key of every code (by index; empty for none and for separators): with ownKeys
// the code list section's optional `shortcut` key (as "Ctrl+Shift+W"; one key
// combination); otherwise Alt+1 to Alt+9 for the first nine codes that are not
// separators, unless a code's own key takes that key. When two codes name the same
// key the first keeps it.
QList<QKeySequence> CodeShortcuts(const TTagArray &tags, bool ownKeys = true);
