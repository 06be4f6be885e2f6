// Writes the template database "NVSource.mdb" from the program's schema. Run
// by the build; the program itself only ever opens the template read-only.
#include "db/schema.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: delk-make-template <output file>\n";
        return 2;
    }
    try {
        delk::WriteTemplateDatabase(args.at(1));
    } catch (const DelkError& e) {
        QTextStream(stderr) << "delk-make-template: " << e.text() << '\n';
        return 1;
    }
    return 0;
}
