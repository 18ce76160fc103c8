// Helper process of tst_classificationstore, standing in for a second administrator at
// another workstation.
//   class_admin <database folder> <sn> <field> <value>
// shows the class with record number sn as the classification dialog does, changes one field
// (name, notes, code or parent: a parent code, its name looked up as leaving the field does)
// and presses Modify. Exit code 0 when the change was stored; otherwise 1 with the message on
// standard error.
#include <QCoreApplication>
#include <QTextStream>

#include "ClassificationStore.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 5) {
        err << "usage: class_admin <database folder> <sn> <field> <value>" << Qt::endl;
        return 2;
    }
    const ClassificationStore store(args.at(1));
    const ClassResult shown = store.show(args.at(2).toInt());
    if (!shown.row) {
        err << shown.message << Qt::endl;
        return 1;
    }
    const ClassRow &row = *shown.row;
    ClassEntry entry{QString::number(row.parentValue), row.parentName, row.code, row.name, row.notes,
                     QString::number(row.sn)};
    const QString &field = args.at(3);
    const QString &value = args.at(4);
    if (field == QLatin1String("name")) {
        entry.name = value;
    } else if (field == QLatin1String("notes")) {
        entry.notes = value;
    } else if (field == QLatin1String("code")) {
        entry.code = value;
    } else if (field == QLatin1String("parent")) {
        entry.parentCode = value;
        entry.parentName = store.parentName(value).value_or(entry.parentName);
    } else {
        err << "unknown field " << field << Qt::endl;
        return 2;
    }
    const ClassResult result = store.modify(entry, row);
    if (!result.ok) {
        err << result.message << ' ' << result.detail << Qt::endl;
        return 1;
    }
    return 0;
}
