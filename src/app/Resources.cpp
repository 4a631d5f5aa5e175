#include "app/Resources.h"

#include <QFile>

// Not in a namespace: the macro declares the loader at the enclosing scope.
void EnsureResources()
{
    if (!QFile::exists(QStringLiteral(":/about.jpg")))
        Q_INIT_RESOURCE(velmora);
}
