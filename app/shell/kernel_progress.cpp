#include "app/shell/kernel_progress.h"

#include <algorithm>
#include <cmath>

namespace kes {

QString KernelProgress::text() const {
    if (progress_ == 0.0)
        return QStringLiteral("连接中…");
    return QString::number(std::lround(progress_ * 100.0)) + QStringLiteral("%");
}

QString KernelProgress::title() const {
    return QStringLiteral("正在准备隧道组件");
}

QString KernelProgress::note() const {
    return QStringLiteral("首次连接需下载约 9MB 隧道组件，仅此一次，完成后自动连接。");
}

void KernelProgress::begin() {
    setProgress(0.0);
    if (!open_) {
        open_ = true;
        emit openChanged();
    }
}

void KernelProgress::setProgress(double value) {
    value = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    if (value == progress_)
        return;
    const QString before = text();
    progress_ = value;
    emit progressChanged();
    if (text() != before)
        emit textChanged();
}

void KernelProgress::end() {
    if (open_) {
        open_ = false;
        emit openChanged();
    }
}

} // namespace kes
