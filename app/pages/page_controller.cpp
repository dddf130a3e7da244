#include "app/pages/page_controller.h"

namespace kes {

PageController::PageController(QObject* parent) : QObject(parent) {}

void PageController::setShell(ShellState* shell) {
    if (shell_ == shell)
        return;
    disconnect(accountRedraw_);
    shell_ = shell;
    if (shell_)
        accountRedraw_ = connect(shell_, &ShellState::accountChanged, this, &PageController::accountChanged);
    emit shellChanged();
    emit accountChanged();
}

UserRecord PageController::user() const {
    return shell_ ? shell_->user() : UserRecord::from(std::nullopt);
}

bool PageController::shown() const {
    return shell_ && shell_->isAlive();
}

void PageController::toast(const QString& text) {
    if (shown())
        shell_->toast(text);
}

} // namespace kes
