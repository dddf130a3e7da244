#pragma once
// The user record ("/me") as the pages show it: its fields read leniently, and the texts the
// frame, the home page and the settings page derive from them. A value: made anew whenever the
// record changes, at that moment's time.
#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

namespace kes {

class UserRecord {
    Q_GADGET
    Q_PROPERTY(bool present MEMBER present)
    Q_PROPERTY(bool member MEMBER member)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString maskedEmail MEMBER maskedEmail)
    Q_PROPERTY(QString planName MEMBER planName)
    Q_PROPERTY(QVariant expireAt READ expireAtValue)
    Q_PROPERTY(int daysLeft MEMBER daysLeft)
    Q_PROPERTY(QString expiryDate MEMBER expiryDate)
    Q_PROPERTY(int invitedCount MEMBER invitedCount)
    Q_PROPERTY(QString inviteCode MEMBER inviteCode)
    Q_PROPERTY(QString cardExpiryLine MEMBER cardExpiryLine)
    Q_PROPERTY(QString cardPlanLine MEMBER cardPlanLine)
    Q_PROPERTY(QString memberStatusText MEMBER memberStatusText)
    Q_PROPERTY(QString daysLeftText MEMBER daysLeftText)
    Q_PROPERTY(QString invitedText MEMBER invitedText)
    Q_PROPERTY(QString settingsLine MEMBER settingsLine)
  public:
    bool present = false;           // a record was loaded
    bool member = false;            // "active" is the JSON value true
    QString email;                  // empty when absent
    QString maskedEmail;            // "-" for an empty address
    QString planName;               // "plan_name", or "会员" when absent
    std::optional<qint64> expireAt; // seconds since the epoch, when above 0
    int daysLeft = 0;
    QString expiryDate;   // the date of expireAt, "-" without one
    int invitedCount = 0; // "invited_count", 0 when absent
    QString inviteCode;   // "invite_code", "------" when absent

    // The side bar's account card: its second and third lines.
    QString cardExpiryLine; // "有效期至 2026-03-07" / "未开通会员"
    QString cardPlanLine;   // "会员 · 剩余 12 天" / "点击开通会员"
    // The home page's figures.
    QString memberStatusText; // "生效中" / "未开通"
    QString daysLeftText;     // "12 天" / "—"
    QString invitedText;      // "3 人"
    // The settings page's membership line.
    QString settingsLine; // "会员 · 2026-03-07 到期" / "未开通会员"

    QVariant expireAtValue() const { return expireAt ? QVariant(*expireAt) : QVariant(); }

    static UserRecord from(const std::optional<QJsonObject>& me, qint64 nowSecs);
    static UserRecord from(const std::optional<QJsonObject>& me); // at the current time

    friend bool operator==(const UserRecord&, const UserRecord&) = default;
};

} // namespace kes

Q_DECLARE_METATYPE(kes::UserRecord)
