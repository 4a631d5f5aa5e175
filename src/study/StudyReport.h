#pragma once
// The study's and the agreement's reports: HTML filled into a template beside
// result.tpl (study.tpl, agreement.tpl), and tables for spreadsheets written as
// result.csv is (UTF-8 with a mark, quoted fields, CR LF), one section after another.
#include <QByteArray>
#include <QString>
#include <optional>

#include "stats/Charts.h"
#include "study/Agreement.h"
#include "study/Study.h"

// Percent with two decimals, kappa with three, a point as decimal separator;
// an undefined value gives an empty text.
QString FormatPercent(std::optional<double> value);
QString FormatKappa(std::optional<double> value);

// Both fill {@charts} with the figures inline (StudyCharts, AgreementCharts).
// Both return false when the template does not exist and throw EFileError when
// it cannot be read or the report cannot be written.
bool WriteStudyReport(const TStudy &study, const QString &templatePath, const QString &reportPath);
bool WriteAgreementReport(const TAgreement &agreement, const QString &templatePath, const QString &reportPath);
bool WriteAgreementReport(const TCoderAgreement &agreement, const QString &templatePath, const QString &reportPath);
// The same with the charts made already, for a caller that also writes them as files.
bool WriteStudyReport(const TStudy &study, const QString &templatePath, const QString &reportPath,
                      const QList<TChart> &charts);
bool WriteAgreementReport(const TCoderAgreement &agreement, const QString &templatePath, const QString &reportPath,
                          const QList<TChart> &charts);

QByteArray FormatStudyCsv(const TStudy &study);
// Two versions: the versions, the table per code and the differences.
QByteArray FormatAgreementCsv(const TAgreement &agreement);
// Any number: the versions, a table per code for every pair, every pair's whole
// figures, alpha and segment matching over all versions, the differences.
QByteArray FormatAgreementCsv(const TCoderAgreement &agreement);
