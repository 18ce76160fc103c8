// Helper process of tst_RecordSet: adds rows to FILESERVER through CDFSet, one short write
// each, as a second workstation would while another one writes too.
// Usage: tst_db_writer <database folder> <row count> <tag>; row i gets s2 = tag + i.
#include <QCoreApplication>
#include <QTextStream>

#include "CDFSet.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const int count = args.at(2).toInt();

    QTextStream err(stderr);
    CDFSet set(args.at(1));
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {0})) {
        err << set.lastError() << Qt::endl;
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        set.addNew();
        set.m_n1 = i;
        set.m_s2 = args.at(3) + QString::number(i);
        if (!set.update()) {
            err << set.lastError() << Qt::endl;
            return 1;
        }
    }
    return set.recordCount() == count ? 0 : 1;
}
