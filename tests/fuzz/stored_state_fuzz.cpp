// libFuzzer target for what the client reads back from disk: the preference file (whatever a
// damaged or hostile file holds, each key reads as text or nothing, and a write still works
// after it) and the sealed token (any bytes open to nothing unless seal() made them; whatever
// is sealed opens to itself). Everything lives in a private temporary folder.
#include "app/platform/secret_box.h"
#include "app/services/preference_file.h"
#include "app/services/store.h"
#include "fuzz_check.h"
#include "run_folder.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
QString g_keyDir;
std::uint64_t g_runs = 0;

void writePreferenceFile(const QByteArray& bytes) {
    QDir().mkpath(kes::PreferenceFile::directory());
    QFile f(QDir(kes::PreferenceFile::directory()).filePath(QStringLiteral("kes_prefs.json")));
    KES_FUZZ_REQUIRE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // every run writes files
    ::setenv("XDG_CONFIG_HOME", (kes::fuzz::makeRunFolder("state") + "/config").c_str(), 1);
    // the key sits beside the preferences, as the store keeps it; made once, as on a first sign-in
    g_keyDir = kes::PreferenceFile::directory();
    if (!kes::secret::seal("first", g_keyDir))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // Sealed bytes: anything opens to nothing or to what was sealed; a round trip holds.
    (void)kes::secret::open(bytes, g_keyDir);
    const auto sealed = kes::secret::seal(bytes, g_keyDir);
    KES_FUZZ_REQUIRE(sealed && kes::secret::open(*sealed, g_keyDir) == bytes);

    // The preference file as found on disk.
    writePreferenceFile(bytes);
    (void)kes::PreferenceFile::read(QStringLiteral("kes_node"));
    (void)kes::Store::token();
    (void)kes::Store::currentNode();
    // A write over a damaged file works and is read back (not every run: it renames a file).
    if (++g_runs % 8 == 0) {
        kes::PreferenceFile::write(QStringLiteral("kes_node"), QStringLiteral("hk-1"));
        KES_FUZZ_REQUIRE(kes::PreferenceFile::read(QStringLiteral("kes_node")) == QStringLiteral("hk-1"));
    }
    return 0;
}
