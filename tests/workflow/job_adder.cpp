// Helper process of tst_jobnumbers, standing in for a workstation.
//   job_adder <database folder> <count> <tag>
//     count times: press New (the number is proposed), pause a moment as a user typing would,
//     type a title (tag + index) and press Save. Prints nothing; exit code 0 when every job
//     was stored.
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

#include "JobColumns.h"
#include "JobRegister.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 4) {
        err << "usage: job_adder <folder> <count> <tag>" << Qt::endl;
        return 2;
    }
    JobRegister reg(args.at(1), QStringLiteral("MASTER"));
    if (const JobRegister::Result opened = reg.open(); !opened.ok) {
        err << opened.message << Qt::endl;
        return 1;
    }
    const int count = args.at(2).toInt();
    for (int i = 0; i < count; ++i) {
        if (const JobRegister::Result added = reg.addNew(); !added.ok) {
            err << added.message << Qt::endl;
            return 1;
        }
        const int row = reg.sheet().rowCount() - 1;
        reg.sheet().setText(row, JobColumns::Title, args.at(3) + QString::number(i));
        QThread::usleep(QRandomGenerator::global()->bounded(3000));
        if (const JobRegister::Result saved = reg.save(); !saved.ok) {
            err << saved.message << Qt::endl;
            return 1;
        }
    }
    return 0;
}
