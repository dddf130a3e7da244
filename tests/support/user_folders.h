#pragma once
// A rig's own user folders: data (the component folder lives under it), state (the stand-in's
// service records and registry) and configuration (the preference file), all under `root`.
#include <QDir>
#include <QString>

namespace kes::test {

inline void useOwnUserFolders(const QString& root) {
    const QString data = root + "/data", state = root + "/state", config = root + "/config";
    for (const QString& d : {data, state, config})
        QDir().mkpath(d);
    qputenv("XDG_DATA_HOME", data.toUtf8());
    qputenv("XDG_STATE_HOME", state.toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qunsetenv("KES_FAKE_UAC");
}

} // namespace kes::test
