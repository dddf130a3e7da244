#include "app/services/log/log_file.h"

#include <QDir>

namespace kes::logs {

LogFile::LogFile(QString directory, QString stem, qint64 rotateBytes)
    : directory_(std::move(directory)), stem_(std::move(stem)), rotateBytes_(rotateBytes) {}

QString LogFile::fileAt(int age) const {
    const QString name =
        age == 0 ? stem_ + QStringLiteral(".log") : QStringLiteral("%1.%2.log").arg(stem_).arg(age);
    return QDir(directory_).filePath(name);
}

bool LogFile::open() {
    if (file_.isOpen())
        return true;
    if (closed())
        return false;
    if (!QDir().mkpath(directory_)) {
        failure_ = QStringLiteral("the log folder %1 cannot be made").arg(directory_);
        return false;
    }
    file_.setFileName(fileAt(0));
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        failure_ =
            QStringLiteral("the log file %1 cannot be written: %2").arg(fileAt(0), file_.errorString());
        return false;
    }
    return true;
}

void LogFile::rotate() {
    file_.close();
    QFile::remove(fileAt(kFilesKept - 1));
    for (int age = kFilesKept - 2; age >= 0; --age)
        QFile::rename(fileAt(age), fileAt(age + 1)); // a missing one is no loss
    open();
}

void LogFile::write(const QByteArray& line) {
    if (!open())
        return;
    if (file_.size() > 0 && file_.size() + line.size() > rotateBytes_) {
        rotate();
        if (!file_.isOpen())
            return;
    }
    if (file_.write(line) != line.size() || !file_.flush()) {
        failure_ =
            QStringLiteral("the log file %1 cannot be written: %2").arg(fileAt(0), file_.errorString());
        file_.close();
    }
}

QStringList LogFile::files() const {
    QStringList found;
    for (int age = 0; age < kFilesKept; ++age)
        if (QFileInfo(fileAt(age)).isFile())
            found << fileAt(age);
    return found;
}

} // namespace kes::logs
