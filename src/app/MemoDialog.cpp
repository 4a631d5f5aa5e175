/*
 * Edits one memo's text in a modal dialog and reduces the way it closed to a TMemoAnswer. OK,
 * Ctrl+Enter and Delete all end in accept, so deleteAsked is what tells Delete from the others.
 * Answer reads the dialog's result and the editor's final text, which is why AskMemo calls it
 * after exec has returned and while the dialog still exists.
 */
#include "app/MemoDialog.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Strings.h"

namespace {

constexpr qsizetype kAnchorShown = 80; // characters of the anchor text shown

QString shownAnchor(const QString &anchor)
{
    QString s = anchor.simplified();
    if (s.size() > kAnchorShown) {
        s.truncate(kAnchorShown);
        // The cut at 80 UTF-16 units can split a surrogate pair; the lone first half is dropped,
        // leaving 79 units before the ellipsis.
        if (s.back().isHighSurrogate())
            s.chop(1);
        s += QChar(0x2026);
    }
    return s;
}

} // namespace

TMemoDialog::TMemoDialog(QWidget *parent, const QString &anchor, const QString &text, bool existing)
    : QDialog(parent), existing(existing), crLf(text.contains(QLatin1String("\r\n")))
{
    setWindowTitle(anchor.isEmpty() ? tr("Document Memo") : tr("Memo"));
    setModal(true);

    // Plain text: the anchor is the document's text, never markup.
    lblAnchor = new QLabel(this);
    lblAnchor->setTextFormat(Qt::PlainText);
    lblAnchor->setWordWrap(true);
    lblAnchor->setText(anchor.isEmpty() ? tr("A memo on the whole document:")
                                        : tr("A memo on \u201C%1\u201D:").arg(shownAnchor(anchor)));
    edtMemo = new QPlainTextEdit(this);
    edtMemo->setPlainText(text);
    // Tab moves on to the buttons, so it cannot be typed into a memo.
    edtMemo->setTabChangesFocus(true);
    edtMemo->setAccessibleName(tr("Memo text"));
    edtMemo->moveCursor(QTextCursor::End);
    lblAnchor->setBuddy(edtMemo);

    auto *buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QDialogButtonBox::Ok);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnDelete = buttons->addButton(tr("&Delete"), QDialogButtonBox::DestructiveRole);
    btnDelete->setVisible(existing);
    btnOk->setToolTip(tr("Ctrl+Enter"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        // Must be set before accept, which ends exec and lets Answer read it.
        deleteAsked = true;
        accept();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblAnchor);
    layout->addWidget(edtMemo, 1);
    layout->addWidget(buttons);
    resize(420, 240);
    edtMemo->setFocus();
}

// Tests the Ctrl bit instead of comparing all modifiers, since Enter on the keypad brings a
// modifier of its own. Other keys go to QDialog, where Escape rejects.
void TMemoDialog::keyPressEvent(QKeyEvent *e)
{
    // Enter makes a new line in the memo; Ctrl+Enter is OK.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (e->modifiers() & Qt::ControlModifier)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

TMemoAnswer TMemoDialog::Answer() const
{
    // Escape and the window's close button end here too, and the default answer is Cancel.
    if (result() != QDialog::Accepted)
        return {};
    // The editor gives LF: a memo that had CR LF keeps them, so OK on it unchanged
    // changes nothing.
    QString text = edtMemo->toPlainText();
    if (crLf)
        text.replace(u'\n', QLatin1String("\r\n"));
    // Save therefore always carries a text that is not blank, and a new memo left blank counts as
    // Cancel.
    if (deleteAsked || IsBlank(text))
        return {existing ? TMemoAnswer::Delete : TMemoAnswer::Cancel, QString()};
    return {TMemoAnswer::Save, text};
}

TMemoAnswer AskMemo(QWidget *parent, const QString &anchor, const QString &text, bool existing)
{
    TMemoDialog dialog(parent, anchor, text, existing);
    dialog.exec();
    return dialog.Answer();
}
