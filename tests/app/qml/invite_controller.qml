import QtQml
import Kestrel

InviteController {
    property bool ok: code === "------" && invitedCount === "0" && daysEarned === "0"
}
