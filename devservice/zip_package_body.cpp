#include "devservice/zip_package_body.h"

#include "common/crc32.h"

#include <QHash>
#include <QMutex>
#include <QPair>

namespace kes::dev {

namespace {
const QByteArray kMemberName = QByteArrayLiteral("kestrel.exe");

quint32 crc32Of(BodySource& body) {
    quint32 crc = 0;
    for (qint64 at = 0; at < body.size();) {
        const QByteArray piece = body.read(at, 1 << 20);
        if (piece.isEmpty())
            break;
        crc = crc32Update(crc, piece.constData(), static_cast<std::size_t>(piece.size()));
        at += piece.size();
    }
    return crc;
}

// Every attempt of a download asks again; the member's checksum is worked out once per package.
quint32 memberCrc(quint64 seed, qint64 length) {
    static QMutex mutex;
    static QHash<QPair<quint64, qint64>, quint32> known;
    QMutexLocker lock(&mutex);
    const auto key = qMakePair(seed, length);
    if (!known.contains(key)) {
        GeneratedBody member(seed, length);
        known.insert(key, crc32Of(member));
    }
    return known.value(key);
}

void le16(QByteArray& b, quint32 v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void le32(QByteArray& b, quint32 v) {
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

// The fields that the local header and the central directory entry share.
void commonFields(QByteArray& b, quint32 crc, quint32 length) {
    le16(b, 20);   // version needed: 2.0
    le16(b, 0);    // flags
    le16(b, 0);    // method: stored
    le16(b, 0);    // time 00:00
    le16(b, 0x21); // date 1980-01-01
    le32(b, crc);
    le32(b, length); // compressed size
    le32(b, length); // size
    le16(b, static_cast<quint32>(kMemberName.size()));
}
} // namespace

qint64 ZipPackageBody::overhead() {
    return 30 + 46 + 22 + 2 * kMemberName.size();
}

ZipPackageBody::ZipPackageBody(quint64 seed, qint64 size) : m_size(size), m_member(seed, size - overhead()) {
    const auto length = static_cast<quint32>(m_member.size());
    const quint32 crc = memberCrc(seed, m_member.size());

    le32(m_head, 0x04034b50);
    commonFields(m_head, crc, length);
    le16(m_head, 0); // extra field length
    m_head.append(kMemberName);

    QByteArray central;
    le32(central, 0x02014b50);
    le16(central, 20); // made by
    commonFields(central, crc, length);
    le16(central, 0); // extra
    le16(central, 0); // comment
    le16(central, 0); // disk
    le16(central, 0); // internal attributes
    le32(central, 0); // external attributes
    le32(central, 0); // offset of the local header
    central.append(kMemberName);

    m_tail = central;
    le32(m_tail, 0x06054b50);
    le16(m_tail, 0);
    le16(m_tail, 0);
    le16(m_tail, 1);
    le16(m_tail, 1);
    le32(m_tail, static_cast<quint32>(central.size()));
    le32(m_tail, static_cast<quint32>(m_head.size() + length)); // where the central directory starts
    le16(m_tail, 0);
}

QByteArray ZipPackageBody::read(qint64 offset, qint64 maxLength) {
    QByteArray out;
    const qint64 dataStart = m_head.size();
    const qint64 tailStart = dataStart + m_member.size();
    const qint64 end = qMin(m_size, offset + maxLength);
    qint64 at = offset;
    if (at < dataStart && at < end) {
        const qint64 n = qMin(dataStart, end) - at;
        out.append(m_head.constData() + at, n);
        at += n;
    }
    if (at >= dataStart && at < tailStart && at < end) {
        const QByteArray piece = m_member.read(at - dataStart, qMin(tailStart, end) - at);
        if (piece.isEmpty())
            return {};
        out.append(piece);
        at += piece.size();
    }
    if (at >= tailStart && at < end) {
        const qint64 n = end - at;
        out.append(m_tail.constData() + (at - tailStart), n);
    }
    return out;
}

std::shared_ptr<BodySource> packageBody(const QString& file, quint64 seed, qint64 size) {
    if (file.endsWith(QStringLiteral(".zip")) && size > ZipPackageBody::overhead() &&
        size - ZipPackageBody::overhead() <= 0xFFFFFFFFLL)
        return std::make_shared<ZipPackageBody>(seed, size);
    return std::make_shared<GeneratedBody>(seed, size);
}

} // namespace kes::dev
