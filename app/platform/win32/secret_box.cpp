#include "app/platform/secret_box.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <dpapi.h>

namespace kes::secret {

namespace {
const char kEntropy[] = "kes-secret-v1";

DATA_BLOB blobOf(const QByteArray& bytes) {
    return DATA_BLOB{static_cast<DWORD>(bytes.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

QByteArray take(DATA_BLOB& out) {
    QByteArray bytes(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return bytes;
}
} // namespace

std::optional<QByteArray> seal(const QByteArray& plain, const QString&) {
    DATA_BLOB in = blobOf(plain);
    DATA_BLOB entropy{sizeof kEntropy - 1, reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"kes", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return take(out);
}

std::optional<QByteArray> open(const QByteArray& sealed, const QString&) {
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB entropy{sizeof kEntropy - 1, reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return take(out);
}

} // namespace kes::secret
