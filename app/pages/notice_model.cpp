#include "app/pages/notice_model.h"

namespace kes {

const QList<Notice>& NoticeModel::notices() {
    static const QList<Notice> list{
        {QStringLiteral("v1.2.18 版本更新"), QStringLiteral("2026-11-22"),
         QStringLiteral(
             "新增「智能加速」置顶项：按实时带宽自动选线，某条线路拥挤时自动切换；线路列表改为按真实入口展示；机房出口启用公平调度，多人同时在线不再互相抢占带宽，高峰期网页加载明显更快。"),
         true},
        {QStringLiteral("v1.2.7 版本更新"), QStringLiteral("2026-11-15"),
         QStringLiteral("新增极速模式智能选线；线路延迟改为实时探测；连接稳定性优化，修复部分网络环境下连接失败的问题。"), false},
        {QStringLiteral("线路选择优化"), QStringLiteral("2026-11-10"),
         QStringLiteral(
             "线路改为按真实入口分组展示，并新增「智能加速」：按当前实测带宽自动选线，某条线路拥挤时自动换到另一条。建议新手直接使用智能加速。"),
         false},
        {QStringLiteral("邀请奖励升级"), QStringLiteral("2026-11-01"),
         QStringLiteral("邀请好友注册，你得 7 天会员、好友得 3 天，邀请人数不设上限。"), false},
        {QStringLiteral("使用须知"), QStringLiteral("2026-10-20"),
         QStringLiteral("请勿使用本服务从事任何违法违规活动。账号仅限本人使用，多渠道共享将被限速处理。"), false},
    };
    return list;
}

NoticeModel::NoticeModel(QObject* parent) : QAbstractListModel(parent) {}

int NoticeModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(notices().size());
}

QVariant NoticeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= notices().size())
        return {};
    const Notice& n = notices().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return n.title;
    case DateRole:
        return n.date;
    case BodyRole:
        return n.body;
    case NewRole:
        return n.isNew;
    default:
        return {};
    }
}

QHash<int, QByteArray> NoticeModel::roleNames() const {
    return {{TitleRole, "title"}, {DateRole, "date"}, {BodyRole, "body"}, {NewRole, "isNew"}};
}

} // namespace kes
