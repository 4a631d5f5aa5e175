#pragma once
// The Docx reader behind ReadImportedDocument (see ImportedDocument.h).
#include <QByteArray>
#include <QString>

#include "formats/ImportedDocument.h"

// fileName names the file in errors (EFileError).
TImportedDocument ReadDocx(const QByteArray &bytes, const QString &fileName);
