#include "tools/kesctl/update_dialog_driver.h"
#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/screens/update_dialog_controller.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QMetaEnum>
#include <QTimer>

namespace kesctl {

namespace {
const QString kCmd = QStringLiteral("update");
constexpr qint64 kProgressEveryMs = 200; // progress lines while downloading, at most this often

using Dialog = kes::UpdateDialogController;

QString phaseName(Dialog::Phase phase) {
    return QString::fromLatin1(QMetaEnum::fromType<Dialog::Phase>().valueToKey(int(phase))).toLower();
}

QJsonObject phaseLine(const Dialog& d) {
    QJsonArray buttons;
    for (const QString& b : {d.secondaryText(), d.primaryText()})
        if (!b.isEmpty())
            buttons.append(b);
    QJsonObject line{{QStringLiteral("action"), QStringLiteral("dialog")},
                     {QStringLiteral("phase"), phaseName(d.phase())},
                     {QStringLiteral("title"), d.title()},
                     {QStringLiteral("body"), d.body()},
                     {QStringLiteral("buttons"), buttons},
                     {QStringLiteral("closable"), d.closable()}};
    if (!d.detail().isEmpty())
        line.insert(QStringLiteral("detail"), d.detail());
    if (d.bodyIsError())
        line.insert(QStringLiteral("error"), true);
    return line;
}

void press(Dialog& d, bool primary) {
    const QString label = primary ? d.primaryText() : d.secondaryText();
    printLine(kCmd,
              {{QStringLiteral("action"), QStringLiteral("dialog")}, {QStringLiteral("pressed"), label}});
    if (primary)
        d.primary();
    else
        d.secondary();
}
} // namespace

QCoro::Task<int> driveUpdateDialog(DialogChoices choices) {
    Dialog dialog;
    std::optional<Dialog::Phase> shown;
    QElapsedTimer sinceProgress;
    QObject::connect(&dialog, &Dialog::changed, &dialog, [&] {
        const Dialog::Phase phase = dialog.phase();
        if (shown == phase) {
            if (phase == Dialog::Phase::Downloading && sinceProgress.elapsed() >= kProgressEveryMs) {
                sinceProgress.start();
                printLine(kCmd, {{QStringLiteral("action"), QStringLiteral("dialog")},
                                 {QStringLiteral("phase"), phaseName(phase)},
                                 {QStringLiteral("progress"), dialog.progressText()},
                                 {QStringLiteral("received"), dialog.received()},
                                 {QStringLiteral("total"), dialog.total()}});
            }
            return;
        }
        shown = phase;
        sinceProgress.start();
        printLine(kCmd, phaseLine(dialog));
        // The press comes on the next turn of the loop, as a person's would: never inside the
        // change that showed the button.
        switch (phase) {
        case Dialog::Phase::Latest:
        case Dialog::Phase::Launched:
            QTimer::singleShot(0, &dialog, [&] { press(dialog, true); });
            break;
        case Dialog::Phase::Ready:
            QTimer::singleShot(0, &dialog, [&, later = choices.later] { press(dialog, !later); });
            break;
        case Dialog::Phase::Failed:
            QTimer::singleShot(0, &dialog, [&] { press(dialog, false); }); // 关闭
            break;
        default:
            break;
        }
    });
    dialog.check();
    co_await qCoro(&dialog, &Dialog::closeRequested);
    co_return dialog.phase() == Dialog::Phase::Failed ? kFailed : kOk;
}

} // namespace kesctl
