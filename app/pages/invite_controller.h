#pragma once
// The invitation page: the user's code, the invited count and the days earned from it, the
// share text, and copying either to the clipboard.
#include "app/pages/page_controller.h"

#include <QString>

namespace kes {

// The base is named in full so that the QML type registrar finds it (the tooling then knows
// every property this type inherits).
class InviteController : public kes::PageController {
    Q_OBJECT
    Q_PROPERTY(QString code READ code NOTIFY accountChanged FINAL)
    Q_PROPERTY(QString invitedCount READ invitedCount NOTIFY accountChanged FINAL)
    Q_PROPERTY(QString daysEarned READ daysEarned NOTIFY accountChanged FINAL)
    Q_PROPERTY(QString shareText READ shareText NOTIFY accountChanged FINAL)

  public:
    explicit InviteController(QObject* parent = nullptr);

    QString code() const;         // "invite_code", or "------"
    QString invitedCount() const; // 0 when absent
    QString daysEarned() const;   // the invited count × 7, the inviter's reward per friend
    QString shareText() const;

    Q_INVOKABLE void copyCode();
    Q_INVOKABLE void copyShareText();
};

} // namespace kes
