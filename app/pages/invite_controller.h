#pragma once
// The invitation page: the user's code, the invited count and the days earned from it, the
// share text, and copying either to the clipboard.
#include "app/shell/shell_state.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace kes {

class InviteController : public QObject {
    Q_OBJECT
    Q_PROPERTY(kes::ShellState* shell READ shell WRITE setShell NOTIFY shellChanged)
    Q_PROPERTY(QString code READ code NOTIFY accountChanged)
    Q_PROPERTY(QString invitedCount READ invitedCount NOTIFY accountChanged)
    Q_PROPERTY(QString daysEarned READ daysEarned NOTIFY accountChanged)
    Q_PROPERTY(QString shareText READ shareText NOTIFY accountChanged)

  public:
    explicit InviteController(QObject* parent = nullptr);

    ShellState* shell() const { return shell_; }
    void setShell(ShellState* shell);

    QString code() const;         // "invite_code", or "------"
    QString invitedCount() const; // 0 when absent
    QString daysEarned() const;   // the invited count × 7, the inviter's reward per friend
    QString shareText() const;

    Q_INVOKABLE void copyCode();
    Q_INVOKABLE void copyShareText();

  signals:
    void shellChanged();
    void accountChanged();

  private:
    void toast(const QString& text);

    QPointer<ShellState> shell_;
    QMetaObject::Connection shellRedraw_;
};

} // namespace kes
