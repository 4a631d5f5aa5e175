#pragma once
// The modeless find dialog: search text, match case, whole word, Find Next.
#include <QDialog>
#include <QPoint>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    // The search text holds at most this many bytes in the 8-bit code page.
    static constexpr int MaxTextBytes = 255;

    explicit TFindDialog(QWidget *parent);

    // The search text as the code page holds it, back in UTF-16: a character
    // the code page cannot hold comes back as "?".
    QString FindText() const;
    bool MatchCase() const;
    bool WholeWord() const;
    void SetFindText(const QString &text);
    void SetMatchCase(bool on);
    void SetWholeWord(bool on);

    // Opens the dialog at globalPos without blocking. An open dialog is brought
    // to the front, and moved only when globalPos differs from where it was last placed.
    void ShowAt(QPoint globalPos);
    // Moves an open dialog off the found text (global coordinates), below it where
    // the screen has room, else above.
    void KeepClearOf(const QRect &found);

    QLineEdit *edtFindText;
    QCheckBox *chkMatchCase;
    QCheckBox *chkWholeWord;
    QRadioButton *rbUp;
    QRadioButton *rbDown;
    QPushButton *btnFindNext;
    QPushButton *btnCancel;

signals:
    void FindNext();

private:
    void TextEdited(const QString &text);

    QString acceptedText;
    QPoint placedAt;
};
