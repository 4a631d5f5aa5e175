/*
 * Asks for the overlap threshold and, when speakers are known, which speakers' turns to compare.
 * Both entry points end in AskAgreement, which hands the question to an installed script if there
 * is one and otherwise runs a modal dialog. The answer comes back in the caller's question, and
 * the return value tells whether it was accepted.
 */
#include "app/AgreementDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>

#include "app/Dialogs.h"

namespace {
// Neither pointer owns its function: the caller keeps it alive until another pointer or null is
// set. Null means no script.
std::function<bool(int &)> *scripted = nullptr;
std::function<bool(TAgreementQuestion &)> *scriptedQuestion = nullptr;
}

void SetSegmentThresholdScript(std::function<bool(int &)> *script) { scripted = script; }

void SetAgreementScript(std::function<bool(TAgreementQuestion &)> *script) { scriptedQuestion = script; }

// Fills in no speakers, so the dialog shows only the threshold. percent changes only when the
// answer is accepted.
bool AskSegmentThreshold(QWidget *owner, int &percent)
{
    TAgreementQuestion question;
    question.Threshold = percent;
    if (!AskAgreement(owner, question))
        return false;
    percent = question.Threshold;
    return true;
}

bool AskAgreement(QWidget *owner, TAgreementQuestion &question)
{
    // The full script comes first, so the threshold script is used only when this one is not set.
    if (scriptedQuestion)
        return (*scriptedQuestion)(question);
    if (scripted) {
        // The threshold script cannot answer about speakers, so the restriction is switched off
        // for it.
        question.OnlySpeakers = false;
        return (*scripted)(question.Threshold);
    }
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("dlgAgreement"));
    dialog.setWindowTitle(QStringLiteral("Coder agreement"));
    auto *form = new QFormLayout(&dialog);
    auto *spin = new QSpinBox(&dialog);
    spin->setObjectName(QStringLiteral("spnThreshold"));
    // The box clamps what it is given: a Threshold of 0 is shown as 1, and OK returns 1.
    spin->setRange(1, 100);
    spin->setSuffix(QStringLiteral(" %"));
    spin->setValue(question.Threshold);
    form->addRow(new QLabel(QStringLiteral("Segments of two versions match when they overlap by at least this share "
                                           "of the longer one:"),
                            &dialog));
    form->addRow(QStringLiteral("Overlap:"), spin);
    // Both stay null when there are no speakers, which the code after exec tests for.
    QCheckBox *only = nullptr;
    QListWidget *list = nullptr;
    if (!question.Speakers.isEmpty()) {
        only = new QCheckBox(QStringLiteral("Only these speakers' turns"), &dialog);
        only->setObjectName(QStringLiteral("chkOnlySpeakers"));
        only->setChecked(question.OnlySpeakers);
        list = new QListWidget(&dialog);
        list->setObjectName(QStringLiteral("lstAgreementSpeakers"));
        list->setAccessibleName(QStringLiteral("Speakers"));
        for (qsizetype i = 0; i < question.Speakers.size(); ++i) {
            const QString &name = question.Speakers[i];
            const QString note = question.Notes.value(i);
            auto *item = new QListWidgetItem(note.isEmpty() ? name : name + QStringLiteral(" (") + note + u')', list);
            // The label may carry a note after the name, so the bare name is kept apart for
            // reading back.
            item->setData(Qt::UserRole, name);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(question.Chosen.contains(name) ? Qt::Checked : Qt::Unchecked);
        }
        // toggled fires only on a change, so the starting state has to be set by hand.
        list->setEnabled(only->isChecked());
        QObject::connect(only, &QCheckBox::toggled, list, &QWidget::setEnabled);
        form->addRow(only);
        form->addRow(list);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Returning here leaves the caller's question untouched on cancel.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    question.Threshold = spin->value();
    question.OnlySpeakers = only && only->isChecked();
    if (list) {
        // Rebuilt in list order, even when the box above is off, so the ticks are kept. Earlier
        // names that are not among Speakers drop out.
        question.Chosen.clear();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                question.Chosen << list->item(i)->data(Qt::UserRole).toString();
    }
    return true;
}
