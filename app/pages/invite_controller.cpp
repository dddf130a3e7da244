#include "app/pages/invite_controller.h"

#include "app/build_settings.h"
#include "app/services/clipboard.h"
#include "app/shell/shell_state.h"

namespace kes {

namespace {
constexpr qint64 kDaysPerFriend = 7;
} // namespace

InviteController::InviteController(QObject* parent) : PageController(parent) {}

QString InviteController::code() const {
    return user().inviteCode;
}

QString InviteController::invitedCount() const {
    return QString::number(user().invitedCount);
}

QString InviteController::daysEarned() const {
    return QString::number(user().invitedCount * kDaysPerFriend);
}

QString InviteController::shareText() const {
    return QStringLiteral("我在用红隼加速器，速度飞快！注册时填我的邀请码 ") + code() +
           QStringLiteral("，你我都能白拿会员天数！下载：") + settings::serviceOrigin();
}

void InviteController::copyCode() {
    if (Clipboard::setText(code()))
        toast(QStringLiteral("邀请码已复制"));
}

void InviteController::copyShareText() {
    if (Clipboard::setText(shareText()))
        toast(QStringLiteral("邀请文案已复制，快去发给好友"));
}

} // namespace kes
