import QtQml
import Kestrel

PurchaseController {
    property bool ok: loading && plans.rowCount() === 5 && selectedId === "year" && payText === "立即开通 · 年卡 ¥299"
                      && gridColumns(431) === 3
}
