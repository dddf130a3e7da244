#include "app/services/net/one_shot_body.h"

#include <cstring>

namespace kes::net {

OneShotBody::OneShotBody(QByteArray data, QObject* parent) : QIODevice(parent), data_(std::move(data)) {
    open(QIODevice::ReadOnly);
}

qint64 OneShotBody::bytesAvailable() const {
    return data_.size() - at_ + QIODevice::bytesAvailable();
}

qint64 OneShotBody::readData(char* out, qint64 max) {
    const qint64 n = std::min<qint64>(max, data_.size() - at_);
    if (n <= 0)
        return 0;
    std::memcpy(out, data_.constData() + at_, static_cast<size_t>(n));
    at_ += n;
    return n;
}

} // namespace kes::net
