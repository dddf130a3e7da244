#pragma once
// Prints what a shell controller shows as JSON lines of one command: every toast, every flow
// event (connect, heal, exit check, ...), every change of the connection state, and the
// component download's progress in steps of ten percent.
#include "app/shell/shell_state.h"

#include <QJsonObject>
#include <QObject>

namespace kesctl {

class ShellPrinter : public QObject {
  public:
    ShellPrinter(kes::ShellState& shell, QString command);

    // The state as one object: "state", "node", "busy", "healing", "viaProxy", "keepConnected".
    static QJsonObject snapshot(const kes::ShellCore& core);
    static QString stateName(kes::VpnState state);

  private:
    void printStateIfChanged();

    kes::ShellState& shell_;
    QString command_;
    QJsonObject last_;
    int lastProgressStep_ = -1;
};

} // namespace kesctl
