#include "app/services/log/zip_writer.h"

#include "common/crc32.h"

#include <QtEndian>

namespace kes::diag {

namespace {
constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfCentral = 0x06054b50;
constexpr quint16 kVersion = 20;       // 2.0: deflate
constexpr quint16 kUtf8Names = 0x0800; // general purpose bit 11
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
// Made on Unix, so readers take the names as the UTF-8 flag says (Info-ZIP's unzip converts the
// names of an MS-DOS archive from its code page whatever the flag), with rw-r--r-- files.
constexpr quint16 kMadeBy = (3 << 8) | kVersion;
constexpr quint32 kFileMode = 0100644u << 16;

void put16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void put32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// qCompress gives a 4-byte length, a 2-byte zlib header, the raw deflate stream and a 4-byte
// Adler-32: a zip entry holds the middle alone.
QByteArray rawDeflate(const QByteArray& data) {
    const QByteArray z = qCompress(data, 9);
    if (z.size() <= 10)
        return {};
    return z.mid(6, z.size() - 10);
}
} // namespace

quint32 crc32(const QByteArray& data) {
    return crc32Update(0, data.constData(), static_cast<std::size_t>(data.size()));
}

ZipWriter::ZipWriter(QDateTime stamp) {
    // DOS times: local time, two-second steps, years from 1980.
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    dosTime_ = static_cast<quint16>((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    dosDate_ = static_cast<quint16>((qMax(0, d.year() - 1980) << 9) | (d.month() << 5) | d.day());
}

void ZipWriter::add(const QString& name, const QByteArray& content) {
    Entry e;
    e.name = name.toUtf8();
    e.crc = crc32(content);
    e.size = static_cast<quint32>(content.size());
    QByteArray deflated = content.isEmpty() ? QByteArray() : rawDeflate(content);
    if (!deflated.isEmpty() && deflated.size() < content.size()) {
        e.method = kDeflated;
        e.data = std::move(deflated);
    } else {
        e.method = kStored;
        e.data = content;
    }
    entries_.append(std::move(e));
}

// The fields the local header and the central directory entry share, from "version needed" to
// the extra field's length.
void ZipWriter::sharedFields(QByteArray& out, const Entry& e) const {
    put16(out, kVersion);
    put16(out, kUtf8Names);
    put16(out, e.method);
    put16(out, dosTime_);
    put16(out, dosDate_);
    put32(out, e.crc);
    put32(out, static_cast<quint32>(e.data.size()));
    put32(out, e.size);
    put16(out, static_cast<quint16>(e.name.size()));
    put16(out, 0); // no extra field
}

QByteArray ZipWriter::finish() const {
    QByteArray out;
    QList<quint32> offsets;
    for (const Entry& e : entries_) {
        offsets.append(static_cast<quint32>(out.size()));
        put32(out, kLocalHeader);
        sharedFields(out, e);
        out += e.name;
        out += e.data;
    }
    const auto centralStart = static_cast<quint32>(out.size());
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        put32(out, kCentralHeader);
        put16(out, kMadeBy);
        sharedFields(out, e);
        put16(out, 0);         // comment
        put16(out, 0);         // disk
        put16(out, 0);         // internal attributes
        put32(out, kFileMode); // external attributes
        put32(out, offsets[i]);
        out += e.name;
    }
    const auto centralSize = static_cast<quint32>(out.size()) - centralStart;
    put32(out, kEndOfCentral);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<quint16>(entries_.size()));
    put16(out, static_cast<quint16>(entries_.size()));
    put32(out, centralSize);
    put32(out, centralStart);
    put16(out, 0); // no comment
    return out;
}

} // namespace kes::diag
