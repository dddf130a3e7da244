#pragma once
// A log file rotated when it reaches a size: "<stem>.log" is written, the older ones are
// "<stem>.1.log" and "<stem>.2.log", and no more are kept. A file that cannot be opened or
// written closes the log for good, with the reason kept; writes then cost nothing.
#include <QFile>
#include <QString>
#include <QStringList>

namespace kes::logs {

inline constexpr qint64 kRotateBytes = 1 << 20;
inline constexpr int kFilesKept = 3;

class LogFile {
  public:
    LogFile(QString directory, QString stem, qint64 rotateBytes = kRotateBytes);

    // One whole line (its end included).
    void write(const QByteArray& line);
    bool closed() const { return !failure_.isEmpty(); }
    QString failure() const { return failure_; }
    // The files that exist, newest first.
    QStringList files() const;

  private:
    QString fileAt(int age) const;
    bool open();
    void rotate();

    QString directory_;
    QString stem_;
    qint64 rotateBytes_;
    QFile file_;
    QString failure_;
};

} // namespace kes::logs
