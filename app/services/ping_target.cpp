#include "app/services/ping_target.h"

#include <QHostAddress>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace kes {

namespace {
constexpr qsizetype kMaxName = 253;
constexpr qsizetype kMaxLabel = 63;

bool isLabelChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_';
}

bool isHostName(QStringView name) {
    if (name.endsWith(u'.'))
        name.chop(1); // a fully qualified name may end in the root dot
    if (name.isEmpty() || name.size() > kMaxName)
        return false;
    for (QStringView label : name.split(u'.')) {
        if (label.isEmpty() || label.size() > kMaxLabel || label.startsWith(u'-'))
            return false;
        for (QChar c : label)
            if (!isLabelChar(c))
                return false;
    }
    return true;
}

// "localhost" and names under it are the machine itself and never asked of a DNS server.
bool isLocalhostName(QStringView name) {
    if (name.endsWith(u'.'))
        name.chop(1);
    return name.compare(u"localhost", Qt::CaseInsensitive) == 0 ||
           name.endsWith(u".localhost", Qt::CaseInsensitive);
}

bool isIpv6Char(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' ||
           c == u'.';
}

bool isAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() > 0x7f)
            return false;
    return true;
}
} // namespace

std::optional<QString> pingTarget(const QString& endpoint) {
    if (endpoint.isEmpty() || endpoint.size() > kMaxName + 1)
        return std::nullopt;
    if (endpoint.contains(u':')) { // only an IPv6 address has colons
        // QHostAddress stops reading at a NUL, so the text is checked as a whole first.
        QHostAddress address;
        if (std::all_of(endpoint.begin(), endpoint.end(), isIpv6Char) && address.setAddress(endpoint) &&
            address.protocol() == QAbstractSocket::IPv6Protocol && address.scopeId().isEmpty())
            return endpoint;
        return std::nullopt;
    }
    QString ascii = endpoint;
    if (!isAscii(ascii)) {
        ascii = QString::fromLatin1(QUrl::toAce(endpoint));
        if (ascii.isEmpty() || !isAscii(ascii))
            return std::nullopt;
    }
    if (!isHostName(ascii))
        return std::nullopt;
    if (isLocalhostName(ascii))
        return QStringLiteral("127.0.0.1");
    return ascii;
}

} // namespace kes
