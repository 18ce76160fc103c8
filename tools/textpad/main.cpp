// textpad [FILE]: the small right-to-left editor started by the main window's command 32926
// with the installation's COM folder as its working folder. Without an argument it opens
// Text.txt of the working folder (COM/Text.txt); the file is read and written in code page 1256.

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include "Cp1256.h"
#include "TextPadWindow.h"
#include "ToolkitTranslation.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("textpad"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    ToolkitTranslation::install(app);
    const QStringList arguments = QApplication::arguments();
    const QString path = arguments.size() > 1 ? arguments.at(1) : QDir::current().filePath(QStringLiteral("Text.txt"));
    if (!Cp1256::isAvailable()) {
        QMessageBox::critical(nullptr, QStringLiteral("textpad"),
                              QStringLiteral("ترميز الحروف 1256 غير متوفر على هذا الجهاز"));
        return 1;
    }
    TextPadWindow window(QDir::current().absoluteFilePath(path));
    window.showOnScreen();
    return app.exec();
}
