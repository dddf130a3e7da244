// libFuzzer target for the checks of short service texts: the ping program's output parser,
// the endpoint check that decides what may become a ping argument, the version comparison and
// the version-name check. The input is UTF-8; for the comparison its first line is one version
// and the rest the other.
#include "app/services/ping_output.h"
#include "app/services/ping_target.h"
#include "app/services/updates/update_version.h"
#include "fuzz_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {
bool plainArgument(const QString& s) {
    if (s.isEmpty() || s.size() > 254 || s.startsWith(u'-'))
        return false;
    for (QChar c : s)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    return true;
}

bool fileNameSafe(const QString& s) {
    for (QChar c : s)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() >= 0x7f)
            return false;
    return !s.isEmpty();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const auto ms = kes::meanEchoMs(text))
        KES_FUZZ_REQUIRE(std::isfinite(*ms) && *ms >= 1.0);

    if (const auto target = kes::pingTarget(text))
        KES_FUZZ_REQUIRE(plainArgument(*target));

    if (kes::update::isSafeVersionName(text))
        KES_FUZZ_REQUIRE(fileNameSafe(text) && text.size() <= 64);

    const qsizetype cut = text.indexOf(u'\n');
    const QString a = cut < 0 ? text : text.left(cut);
    const QString b = cut < 0 ? QString() : text.mid(cut + 1);
    // An order: never both ways, never newer than itself.
    KES_FUZZ_REQUIRE(!(kes::update::isNewer(a, b) && kes::update::isNewer(b, a)));
    KES_FUZZ_REQUIRE(!kes::update::isNewer(a, a));
    return 0;
}
