#pragma once
// Adjudication of coder agreement: for every difference between the versions, the
// version whose coding holds; from that the agreed coded text and a table of the
// decisions.
#include <QByteArray>
#include <QList>
#include <QString>

#include "study/Agreement.h"

// A decision: the version (from 0) whose coding holds there, or one of these.
constexpr int AllVersions = -1; // the stretch is coded
constexpr int NoVersion = -2;   // the stretch is not coded

// One version at a difference: its segment of the difference's code that meets
// the stretch (empty when it has none), and its coded text around the place.
struct TVersionPlace {
    QString Segment;
    QString Before; // up to context characters of the version's coded text, tags and all
    QString Inside; // the stretch as the version has it, tags and all
    QString After;
};
TVersionPlace PlaceInVersion(const TCoderAgreement &agreement, int version, const TDifference &difference,
                             int context = 60);

// The agreed coded text: what all versions agree on, and at each difference of
// agreement.All.Differences what its decision says. Every code's coded stretches
// become segments with the code's tags; line breaks are CR LF as in the versions.
QString AgreedText(const TCoderAgreement &agreement, const QList<int> &decisions);

// A choice's caption: the version's number and file name, "All versions", "No version".
QString DecisionText(const TCoderAgreement &agreement, int decision);
// The decisions for spreadsheets: line, column, code, the versions that code the
// stretch, characters, text, and the version that holds. Given the agreed version's
// file name and bytes, the title row names them with their SHA-256, so that a table
// and an agreed version that do not belong together show.
QByteArray FormatDecisionsCsv(const TCoderAgreement &agreement, const QList<int> &decisions,
                              const QString &agreedName = QString(), const QByteArray &agreedBytes = QByteArray());
