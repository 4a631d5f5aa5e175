#pragma once
// The Pdf reader behind ReadImportedDocument (see ImportedDocument.h).
#include <QByteArray>
#include <QString>

#include "formats/ImportedDocument.h"
#include "platform/Progress.h"

// fileName names the file in errors (EFileError); progress hears after every page, and
// what it throws ends the read.
TImportedDocument ReadPdf(const QByteArray &bytes, const QString &fileName, const TProgress &progress = {});
