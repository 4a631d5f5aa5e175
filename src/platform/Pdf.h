#pragma once
// The Pdf reader behind ReadImportedDocument (see ImportedDocument.h).
#include <QByteArray>
#include <QString>

#include "platform/ImportedDocument.h"

// fileName names the file in errors (EFileError).
TImportedDocument ReadPdf(const QByteArray &bytes, const QString &fileName);
