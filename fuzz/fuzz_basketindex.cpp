// A basket's index file as the basket window follows it, and the rule for the names it holds.
// The first input byte chooses: even, the rest is the index file, read from the record the
// byte's upper bits give, and every record's name is checked and resolved inside a basket
// folder that holds a file, a folder, a link inside and a link out; odd, the rest is a name
// as UTF-16 (any Unicode) checked by the same rule.
#include "BasketIndexRecord.h"
#include "ContainedFile.h"
#include "FuzzScratch.h"

#include <QDir>
#include <QFile>

namespace {

QString basketFolder()
{
    static const QString folder = [] {
        const QString root = FuzzScratch::folder();
        QDir(root).mkpath(QStringLiteral("basket/sub"));
        QDir(root).mkpath(QStringLiteral("outside"));
        const QString basket = root + QStringLiteral("/basket");
        FuzzScratch::write(QStringLiteral("basket/a.jpg"), QByteArray("x"));
        FuzzScratch::write(QStringLiteral("basket/sub/b.tif"), QByteArray("x"));
        FuzzScratch::write(QStringLiteral("outside/secret.txt"), QByteArray("x"));
        QFile::link(basket + QStringLiteral("/a.jpg"), basket + QStringLiteral("/in.jpg"));
        QFile::link(root + QStringLiteral("/outside/secret.txt"), basket + QStringLiteral("/out.jpg"));
        QFile::link(root + QStringLiteral("/outside"), basket + QStringLiteral("/away"));
        return basket;
    }();
    return folder;
}

void check(const QString &name)
{
    const QString problem = ContainedFile::nameProblem(name);
    const ContainedFile::Resolved resolved = ContainedFile::resolve(basketFolder(), name);
    if (!problem.isEmpty() && !resolved.isRefused())
        FuzzScratch::fail("a name with a problem was resolved", name);
    if (!resolved.isRefused() && !resolved.path.startsWith(basketFolder() + QLatin1Char('/')))
        FuzzScratch::fail("a name resolved outside the basket folder", resolved.path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        check(FuzzScratch::utf16(data + 1, size - 1));
        return 0;
    }
    const qsizetype first = data[0] >> 1;
    const QString index = FuzzScratch::write(QStringLiteral("index.dat"), data + 1, size - 1);
    QString error;
    const QList<BasketIndexRecord> records = BasketIndexRecord::readFrom(index, first, &error);
    const qsizetype whole = qsizetype(size - 1) / BasketIndexRecord::Size;
    if (records.size() != std::max<qsizetype>(whole - first, 0))
        FuzzScratch::fail("the whole records after the first were not all read", error);
    for (const BasketIndexRecord &record : records) {
        QString reason;
        const QString path = record.filePath(basketFolder(), &reason);
        if (path.isEmpty() == reason.isEmpty())
            FuzzScratch::fail("a name was neither resolved nor refused with a reason", record.fileName);
        check(record.fileName);
    }
    return 0;
}
