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

// A key a command already has, and the command's name as the user reads it.
struct TCommandKey {
    QKeySequence key;
    QString command;
};

// A code's own key that could not be given: the code list section that names it,
// the key, and who has it (a command or another code).
struct TRefusedKey {
    QString section;
    QKeySequence key;
    QString holder;
};

// The keys of every code (by index; none for separators): Alt+1 to Alt+9 for the
// first nine codes that are not separators, always, and the code list section's
// optional `shortcut` key (as "Ctrl+Shift+W"; one key combination) as well. An own
// key that a command, an Alt+digit key or an earlier code already has is refused
// and told in refused; a value that is not one key combination is ignored.
QList<QList<QKeySequence>> CodeKeys(const TTagArray &tags, const QList<TCommandKey> &commands = {},
                                    QList<TRefusedKey> *refused = nullptr);
// The message that tells the user which sections' keys were refused.
QString RefusedKeysMessage(const QList<TRefusedKey> &refused);
