#pragma once
// The per-user preference store: one small JSON object of text values in an owner-only file,
// re-read on every access (no cache) and replaced atomically on every write.
#include <QString>
#include <optional>

namespace kes {

class PreferenceFile {
  public:
    // The folder of the preferences: $XDG_CONFIG_HOME/Kestrel/prefs on Linux, %LOCALAPPDATA%\Kestrel\prefs on
    // Windows.
    static QString directory();

    // nullopt when the key is absent or the file is missing or unreadable.
    static std::optional<QString> read(const QString& key);
    // nullopt removes the key. Throws kes::StoreError when the file cannot be written.
    static void write(const QString& key, const std::optional<QString>& value);
};

} // namespace kes
