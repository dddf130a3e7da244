#include "devservice/wireguard_conf.h"

#include <QByteArray>

#include <openssl/evp.h>

namespace kes::dev {

KeyPair generateKeyPair() {
    KeyPair out;
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
    if (ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &key) == 1) {
        QByteArray priv(32, 0), pub(32, 0);
        size_t privLen = 32, pubLen = 32;
        if (EVP_PKEY_get_raw_private_key(key, reinterpret_cast<unsigned char*>(priv.data()), &privLen) == 1 &&
            EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(pub.data()), &pubLen) == 1) {
            out.privateKey = QString::fromLatin1(priv.toBase64());
            out.publicKey = QString::fromLatin1(pub.toBase64());
        }
    }
    EVP_PKEY_free(key);
    EVP_PKEY_CTX_free(ctx);
    return out;
}

KeyPair keyPairOf(const QString& privateKey) {
    KeyPair out;
    const QByteArray raw = QByteArray::fromBase64(privateKey.toLatin1());
    if (raw.size() != 32)
        return out;
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(raw.data()), 32);
    QByteArray pub(32, 0);
    size_t pubLen = 32;
    if (key && EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(pub.data()), &pubLen) == 1) {
        out.privateKey = QString::fromLatin1(raw.toBase64());
        out.publicKey = QString::fromLatin1(pub.toBase64());
    }
    EVP_PKEY_free(key);
    return out;
}

QString wireGuardConf(const WireGuardConfInput& in) {
    QString conf;
    conf += "[Interface]\n";
    conf += "PrivateKey = " + in.privateKey + "\n";
    conf += "Address = " + in.address + "\n";
    conf += "DNS = 1.1.1.1, 8.8.8.8\n";
    conf += "MTU = " + QString::number(in.mtu) + "\n";
    conf += "# kes-dev-report = " + in.reportUrl + "\n";
    if (!in.fault.isEmpty())
        conf += "# kes-dev-fault = " + in.fault + "\n";
    if (!in.traffic.isEmpty())
        conf += "# kes-dev-traffic = " + in.traffic + "\n";
    conf += "\n[Peer]\n";
    conf += "PublicKey = " + in.serverPublicKey + "\n";
    conf += "AllowedIPs = 0.0.0.0/0, ::/0\n";
    conf += "Endpoint = " + in.endpoint + "\n";
    conf += "PersistentKeepalive = 25\n";
    return conf;
}

} // namespace kes::dev
