/*
 * Gets the overlap percentage from a modal dialog, or from an installed script that answers in its
 * place. Cancelling the dialog leaves the caller's value as it was.
 */
#include "app/AgreementDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include "app/Dialogs.h"

namespace {
// Not owned: the function must stay alive until another pointer or nullptr is set.
std::function<bool(int &)> *scripted = nullptr;
}

void SetSegmentThresholdScript(std::function<bool(int &)> *script) { scripted = script; }

bool AskSegmentThreshold(QWidget *owner, int &percent)
{
    // The script writes percent itself, and the range below does not apply to it.
    if (scripted)
        return (*scripted)(percent);
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("dlgAgreement"));
    dialog.setWindowTitle(QStringLiteral("Coder agreement"));
    auto *form = new QFormLayout(&dialog);
    auto *spin = new QSpinBox(&dialog);
    spin->setObjectName(QStringLiteral("spnThreshold"));
    // Must come before setValue: with the default top of 99, a value of 100 would be cut to 99.
    spin->setRange(1, 100);
    spin->setSuffix(QStringLiteral(" %"));
    spin->setValue(percent);
    form->addRow(new QLabel(QStringLiteral("Segments of two versions match when they overlap by at least this share "
                                           "of the longer one:"),
                            &dialog));
    form->addRow(QStringLiteral("Overlap:"), spin);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    percent = spin->value();
    return true;
}
