#pragma once
// The values that survive a restart: the login token ("kes_token", kept sealed, never in clear),
// the connected node ("kes_node") and this installation's device id ("kes_device").
// Every read goes to the preference file, so a write is seen by every later read.
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace kes {

class Store {
  public:
    static std::optional<QString> token();
    // nullopt removes the token. Throws kes::StoreError when it cannot be stored.
    static void setToken(std::optional<QString> token);

    static std::optional<QString> currentNode();
    static void setNode(std::optional<QString> node);

    // 32 lowercase hex characters, made from 16 random bytes on first need and kept for good.
    static QString deviceId();

    // Forgets the token, then the node; the device id stays.
    static void logout();

    // Where the bytes of a new device id come from; empty restores the system generator.
    using ByteSource = std::function<std::array<quint8, 16>()>;
    static void setByteSource(ByteSource source);
};

} // namespace kes
