import QtQml
import Kestrel

UpdateDialogController {
    property bool ok: phase === UpdateDialogController.Checking && appVersion !== ""
}
