// wrindo IN OUT: writes the plain text of the document IN into the file OUT, in UTF-8.
// The card dialog starts it on a copy of an attached document to fill the item's description.
// Exit 0 on success; otherwise OUT is left as it was, the reason goes to standard error (UTF-8)
// and the exit code is 1 (unreadable document) or 2 (wrong arguments).

#include <QCoreApplication>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

#include "ConverterProcess.h"
#include "DocumentText.h"

namespace {

void printError(const QString &message)
{
    std::fputs(message.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ConverterProcess::installSignalHandlers();
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        printError(QStringLiteral("usage: wrindo IN OUT\n"
                                  "Writes the plain text of IN (txt, rtf, doc, docx or odt) into OUT in UTF-8."));
        return 2;
    }
    QString error;
    const std::optional<QString> text = DocumentText::fromFile(arguments.at(1), &error);
    if (!text) {
        printError(error);
        return 1;
    }
    QSaveFile out(arguments.at(2));
    const QByteArray bytes = text->toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        printError(QStringLiteral("تعذر كتابة الملف %1: %2").arg(arguments.at(2), out.errorString()));
        return 1;
    }
    return 0;
}
