#include "tools/kesctl/shell_printer.h"

#include "tools/kesctl/output.h"

#include <cmath>

namespace kesctl {

ShellPrinter::ShellPrinter(kes::ShellState& shell, QString command)
    : shell_(shell), command_(std::move(command)) {
    connect(shell.toasts(), &kes::ToastQueue::queued, this, [this](const QString& text) {
        printLine(command_, {{QStringLiteral("toast"), text}});
    });
    connect(&shell, &kes::ShellState::flowEvent, this, [this](const QString& kind, QJsonObject fields) {
        fields.insert(QStringLiteral("event"), kind);
        printLine(command_, fields);
    });
    // The snapshot holds the connection and the flags.
    connect(&shell, &kes::ShellState::connectionChanged, this, &ShellPrinter::printStateIfChanged);
    connect(&shell, &kes::ShellState::flagsChanged, this, &ShellPrinter::printStateIfChanged);
    kes::KernelProgress* progress = shell.kernelProgress();
    connect(progress, &kes::KernelProgress::progressChanged, this, [this, progress] {
        const int step = static_cast<int>(std::floor(progress->progress() * 10));
        if (step == lastProgressStep_)
            return;
        lastProgressStep_ = step;
        printLine(command_, {{QStringLiteral("event"), QStringLiteral("download")},
                             {QStringLiteral("progress"), std::round(progress->progress() * 100) / 100}});
    });
    connect(progress, &kes::KernelProgress::openChanged, this, [this, progress] {
        lastProgressStep_ = -1;
        printLine(command_, {{QStringLiteral("event"), QStringLiteral("download")},
                             {QStringLiteral("dialog"), progress->isOpen()}});
    });
}

QString ShellPrinter::stateName(kes::VpnState state) {
    switch (state) {
    case kes::VpnState::connected:
        return QStringLiteral("connected");
    case kes::VpnState::connecting:
        return QStringLiteral("connecting");
    case kes::VpnState::disconnecting:
        return QStringLiteral("disconnecting");
    case kes::VpnState::disconnected:
        break;
    }
    return QStringLiteral("disconnected");
}

QJsonObject ShellPrinter::snapshot(const kes::ShellCore& core) {
    return {{QStringLiteral("state"), stateName(core.vpnState)},
            {QStringLiteral("node"), core.currentId ? QJsonValue(*core.currentId) : QJsonValue()},
            {QStringLiteral("busy"), core.busy},
            {QStringLiteral("healing"), core.healing},
            {QStringLiteral("viaProxy"), core.viaProxy},
            {QStringLiteral("keepConnected"), core.keepConnected}};
}

void ShellPrinter::printStateIfChanged() {
    const QJsonObject now = snapshot(*shell_.core());
    if (now == last_)
        return;
    last_ = now;
    printLine(command_, now);
}

} // namespace kesctl
