#pragma once
// What every page controller of the signed-in frame shares: the frame's controller it is given,
// the account redraw it follows, the user record it reads, and the toasts it shows while the
// frame is still there.
#include "app/shell/shell_state.h"
#include "app/shell/user_record.h"

#include <QObject>
#include <QPointer>

namespace kes {

class PageController : public QObject {
    Q_OBJECT
    Q_PROPERTY(kes::ShellState* shell READ shell WRITE setShell NOTIFY shellChanged FINAL)

  public:
    ShellState* shell() const { return shell_; }
    void setShell(ShellState* shell);

  signals:
    void shellChanged();
    void accountChanged(); // the frame's user record changed (or the frame did)

  protected:
    explicit PageController(QObject* parent = nullptr);

    // The frame's user record; an absent one without a frame.
    UserRecord user() const;
    // The frame is still shown: answers that come later change nothing.
    virtual bool shown() const;
    virtual void toast(const QString& text);

  private:
    QPointer<ShellState> shell_;
    QMetaObject::Connection accountRedraw_;
};

} // namespace kes
