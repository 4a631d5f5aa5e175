#pragma once
// The study's and the agreement's reports: HTML filled into a template beside
// result.tpl (study.tpl, agreement.tpl), and tables for spreadsheets written as
// result.csv is (UTF-8 with a mark, quoted fields, CR LF), one section after another.
#include <QByteArray>
#include <QString>
#include <QStringList>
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

// The report and what it links to, as the Study commands write them with or without
// a window: the report, its charts as files beside it and, for the study, the pages
// of segments its cells lead to (tags: the code list it counted). Returns the
// charts; written, when given, gets every file written. Throws EFileError when the
// template does not exist or a file cannot be written.
QList<TChart> WriteStudyFiles(const TStudy &study, const TTagArray &tags, const QString &templatePath,
                              const QString &reportPath, QStringList *written = nullptr);
QList<TChart> WriteAgreementFiles(const TCoderAgreement &agreement, const QString &templatePath,
                                  const QString &reportPath, QStringList *written = nullptr);

QByteArray FormatStudyCsv(const TStudy &study);
// Two versions: the versions, the table per code and the differences.
QByteArray FormatAgreementCsv(const TAgreement &agreement);
// Any number: the versions, a table per code for every pair, every pair's whole
// figures, alpha and segment matching over all versions, the differences.
QByteArray FormatAgreementCsv(const TCoderAgreement &agreement);
