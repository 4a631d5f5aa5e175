#pragma once
// Asks how much two segments must overlap to match, before Coder Agreement counts,
// and whether only some speakers' turns count.
#include <QStringList>
#include <functional>

class QWidget;

// percent: in, the value shown; out, the value chosen. False when cancelled.
bool AskSegmentThreshold(QWidget *owner, int &percent);
// Tests answer in the dialog's place (nullptr: the dialog is shown).
void SetSegmentThresholdScript(std::function<bool(int &)> *script);

struct TAgreementQuestion {
    int Threshold = 0;
    QStringList Speakers;   // offered: those of the first version, in order
    QStringList Notes;      // beside each speaker: why it is flagged, or empty
    bool OnlySpeakers = false; // out: count only the chosen speakers' turns
    QStringList Chosen;     // in: ticked at first; out: ticked
};
// The overlap and, when the first version has turns, "Only these speakers' turns".
// False when cancelled. A threshold script answers it too, leaving every turn in.
bool AskAgreement(QWidget *owner, TAgreementQuestion &question);
void SetAgreementScript(std::function<bool(TAgreementQuestion &)> *script);
