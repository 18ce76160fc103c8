#include "OcrEngineLoader.h"

#include "OcrReader.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

namespace OcrEngineLoader {

std::unique_ptr<OcrReader> create(const QString &folder, QString *error)
{
    using Create = OcrReader *(*)();
    static QMutex mutex;
    static Create made = nullptr;
    static QLibrary *library = nullptr; // held so that it stays reachable to the end
    QMutexLocker locker(&mutex);
    if (!made) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(FileName));
        if (!QFileInfo(path).isFile()) {
            *error = QStringLiteral("مكتبة قراءة الصور غير موجودة: %1").arg(QDir::toNativeSeparators(path));
            return nullptr;
        }
        // Never unloaded: Tesseract keeps its thread pool and its caches for the whole run.
        library = new QLibrary(path);
        made = reinterpret_cast<Create>(library->resolve(EntryPoint));
        if (!made) {
            *error = QStringLiteral("تعذر تحميل مكتبة قراءة الصور %1\n%2")
                         .arg(QDir::toNativeSeparators(path), library->errorString());
            delete library;
            library = nullptr;
            return nullptr;
        }
    }
    return std::unique_ptr<OcrReader>(made());
}

} // namespace OcrEngineLoader
