#include "devservice/body_sources.h"

#include <QCryptographicHash>

#include <cstring>

#include <openssl/evp.h>

namespace kes::dev {

FileBody::FileBody(const QString& path) : m_file(path) {
    if (m_file.open(QIODevice::ReadOnly))
        m_size = m_file.size();
}

QByteArray FileBody::read(qint64 offset, qint64 maxLength) {
    if (!m_file.isOpen() || offset < 0 || offset >= m_size || maxLength <= 0)
        return {};
    if (!m_file.seek(offset))
        return {};
    return m_file.read(qMin(maxLength, m_size - offset));
}

namespace {
quint64 splitmix64(quint64 x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
} // namespace

void GeneratedBody::fillBlock(qint64 block, char* out) const {
    quint64 s = splitmix64(m_seed * 0x100000001B3ull ^ static_cast<quint64>(block));
    if (s == 0)
        s = 1;
    for (qint64 i = 0; i < blockSize; i += 8) {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        const quint64 v = s * 0x2545F4914F6CDD1Dull;
        std::memcpy(out + i, &v, 8);
    }
}

QByteArray GeneratedBody::read(qint64 offset, qint64 maxLength) {
    if (offset < 0 || offset >= m_size || maxLength <= 0)
        return {};
    const qint64 n = qMin(maxLength, m_size - offset);
    QByteArray out(n, Qt::Uninitialized);
    QByteArray block(blockSize, Qt::Uninitialized);
    qint64 done = 0;
    while (done < n) {
        const qint64 at = offset + done;
        const qint64 index = at / blockSize;
        const qint64 within = at % blockSize;
        fillBlock(index, block.data());
        const qint64 take = qMin(blockSize - within, n - done);
        std::memcpy(out.data() + done, block.constData() + within, static_cast<size_t>(take));
        done += take;
    }
    return out;
}

namespace {
template <typename Add> void readAll(BodySource& body, Add add) {
    constexpr qint64 piece = 1 << 20;
    for (qint64 at = 0; at < body.size(); at += piece) {
        const QByteArray part = body.read(at, piece);
        if (part.isEmpty())
            break;
        add(part);
    }
}
} // namespace

QByteArray md5Hex(BodySource& body) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    readAll(body, [&](const QByteArray& part) { hash.addData(part); });
    return hash.result().toHex();
}

// OpenSSL's SHA-256 is several times faster here than QCryptographicHash's.
QByteArray sha256Hex(BodySource& body) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    readAll(body, [&](const QByteArray& part) {
        EVP_DigestUpdate(ctx, part.constData(), static_cast<size_t>(part.size()));
    });
    QByteArray out(32, 0);
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()), &n);
    EVP_MD_CTX_free(ctx);
    return out.left(static_cast<qsizetype>(n)).toHex();
}

} // namespace kes::dev
