#pragma once
// Asks how much two segments must overlap to match, before Coder Agreement counts.
#include <functional>

class QWidget;

// percent: in, the value shown; out, the value chosen. False when cancelled.
bool AskSegmentThreshold(QWidget *owner, int &percent);
// Tests answer in the dialog's place (nullptr: the dialog is shown).
void SetSegmentThresholdScript(std::function<bool(int &)> *script);
