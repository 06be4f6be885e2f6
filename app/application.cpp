#include "app/application.h"

#include <QCoreApplication>

void InitApplication()
{
    // Names the per-user settings folder and nothing the user sees.
    QCoreApplication::setApplicationName(QStringLiteral("DELK"));
}
