#pragma once
#include <QIcon>
#include <QString>

// Reads an .ico file as a 16 by 16 icon; throws EFileError when it cannot be read
// and EInvalidGraphic when it is no icon file.
QIcon LoadIconFile(const QString &path);
