import QtQml
import Kestrel

NoticeModel {
    property bool ok: rowCount() === 5
}
