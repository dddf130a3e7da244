import QtQml
import Kestrel

SettingsController {
    property bool ok: !checkingUpdate && devices.count === 0 && email === "-"
                      && versionText === "红隼加速器 v1.2.31"
}
