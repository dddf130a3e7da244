#pragma once
// A zip archive of a few files held in memory, deflated. Qt's own zip writer is private API
// (Qt GUI's private headers, which the Debian build does not install), and no zip library is
// among the packages: the container is a few fixed records, the deflating is zlib's through
// qCompress, and every zip reader opens the result (the tests read it back with unzip).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace kes::diag {

class ZipWriter {
  public:
    explicit ZipWriter(QDateTime stamp = QDateTime::currentDateTime());

    // A file of the archive; `name` uses "/" and is stored as UTF-8.
    void add(const QString& name, const QByteArray& content);
    // The whole archive.
    QByteArray finish() const;

  private:
    struct Entry {
        QByteArray name;
        quint32 crc = 0;
        quint16 method = 0; // 0 stored, 8 deflated
        quint32 size = 0;
        QByteArray data;
    };
    void sharedFields(QByteArray& out, const Entry& e) const;
    QList<Entry> entries_;
    quint16 dosTime_ = 0;
    quint16 dosDate_ = 0;
};

quint32 crc32(const QByteArray& data);

} // namespace kes::diag
