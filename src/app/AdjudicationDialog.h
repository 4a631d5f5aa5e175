#pragma once
// The differences of a Coder Agreement result, one row each: choose which
// version holds at each, see every version at the place, and write the agreed
// version with a table of the decisions.
#include <QDialog>
#include <QList>

#include "study/Agreement.h"

class QComboBox;
class QTableWidget;
class QTextBrowser;

class TAdjudicationDialog : public QDialog {
    Q_OBJECT
public:
    TAdjudicationDialog(QWidget *owner, const TCoderAgreement &agreement);

    QTableWidget *tblDifferences; // one row per difference; column 0 holds its choice
    QTextBrowser *txtVersions;    // every version at the current difference
    QList<int> Decisions() const; // per difference: a version (from 0), AllVersions or NoVersion
    void SetDecision(int difference, int decision);
    // Asks for the name (never a version's), writes the agreed version and
    // name-decisions.csv beside it; false when cancelled or refused.
    bool WriteAgreedVersion();

private:
    void showDifference(int row);
    QComboBox *choice(int row) const;
    const TCoderAgreement &agreement;
};
