#include "host/main/app_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace kes::host {

QString AppLibrary::defaultPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/" KES_APP_LIBRARY));
}

AppLibrary::AppLibrary(const QString& path) : library_(path) {}

QQuickWindow* AppLibrary::start(kes::BinaryMessenger& messenger, const std::vector<std::string>& args) {
    if (!QFile::exists(library_.fileName())) {
        failure_ = QStringLiteral("%1: no such file").arg(library_.fileName());
        return nullptr;
    }
    if (!library_.load()) {
        failure_ = library_.errorString();
        return nullptr;
    }
    auto entry = reinterpret_cast<AppEntry>(library_.resolve(kAppEntryName));
    if (!entry) {
        failure_ =
            QStringLiteral("%1: no entry point %2").arg(library_.fileName(), QLatin1String(kAppEntryName));
        return nullptr;
    }
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const char* reason = nullptr;
    QQuickWindow* window = entry(&messenger, static_cast<int>(args.size()), argv.data(), &reason);
    if (!window)
        failure_ =
            reason && reason[0] ? QString::fromUtf8(reason) : QStringLiteral("the library gave no window");
    return window;
}

} // namespace kes::host
