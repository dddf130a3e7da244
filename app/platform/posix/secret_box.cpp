#include "app/platform/secret_box.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace kes::secret {

namespace {
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
const QByteArray kMagic = QByteArrayLiteral("k1");
const QByteArray kAad = QByteArrayLiteral("kes-secret-v1");

QString keyPath(const QString& dir) {
    return QDir(dir).filePath(QStringLiteral("kes_secret.key"));
}

std::optional<QByteArray> readKey(const QString& dir) {
    const QByteArray path = QFile::encodeName(keyPath(dir));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    QByteArray key(kKeySize, '\0');
    bool good = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                st.st_size == kKeySize && ::read(fd, key.data(), kKeySize) == kKeySize;
    if (good && (st.st_mode & 077))
        good = ::fchmod(fd, 0600) == 0; // someone loosened it: tighten before trusting it again
    ::close(fd);
    if (!good)
        return std::nullopt;
    return key;
}

// A fresh random key, written owner-only (created 0600, never wider) and replacing any unusable one.
std::optional<QByteArray> makeKey(const QString& dir) {
    QByteArray key(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1)
        return std::nullopt;
    QDir().mkpath(dir);
    const QString final = keyPath(dir);
    const QByteArray tmp = QFile::encodeName(final + QStringLiteral(".new"));
    ::unlink(tmp.constData());
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::nullopt;
    const bool written = ::write(fd, key.constData(), kKeySize) == kKeySize && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(tmp.constData(), QFile::encodeName(final).constData()) != 0) {
        ::unlink(tmp.constData());
        return std::nullopt;
    }
    return key;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
auto uc(QByteArray& b) {
    return reinterpret_cast<unsigned char*>(b.data());
}
auto uc(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}
} // namespace

std::optional<QByteArray> seal(const QByteArray& plain, const QString& keyDir) {
    auto key = readKey(keyDir);
    if (!key)
        key = makeKey(keyDir);
    if (!key)
        return std::nullopt;
    QByteArray nonce(kNonceSize, '\0');
    if (RAND_bytes(uc(nonce), kNonceSize) != 1)
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray cipher(plain.size(), '\0');
    QByteArray tag(kTagSize, '\0');
    int len = 0;
    int tail = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, uc(*key), uc(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, uc(kAad), static_cast<int>(kAad.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), uc(cipher), &len, uc(plain), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), uc(cipher) + len, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1)
        return std::nullopt;
    return kMagic + nonce + cipher + tag;
}

std::optional<QByteArray> open(const QByteArray& sealed, const QString& keyDir) {
    if (sealed.size() < kMagic.size() + kNonceSize + kTagSize || !sealed.startsWith(kMagic))
        return std::nullopt;
    auto key = readKey(keyDir);
    if (!key)
        return std::nullopt;
    const QByteArray nonce = sealed.mid(kMagic.size(), kNonceSize);
    const QByteArray cipher =
        sealed.mid(kMagic.size() + kNonceSize, sealed.size() - kMagic.size() - kNonceSize - kTagSize);
    QByteArray tag = sealed.right(kTagSize);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray plain(cipher.size(), '\0');
    int len = 0;
    int tail = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, uc(*key), uc(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, uc(kAad), static_cast<int>(kAad.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), uc(plain), &len, uc(cipher), static_cast<int>(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), uc(plain) + len, &tail) != 1)
        return std::nullopt;
    return plain;
}

} // namespace kes::secret
