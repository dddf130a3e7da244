#pragma once
// Message bars at the bottom of the frame: each shows for 4 seconds; one requested while
// another is visible waits its turn, so a flow's steps are read in order.
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>

namespace kes {

class ToastQueue : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString current READ current NOTIFY currentChanged FINAL)
  public:
    explicit ToastQueue(QObject* parent = nullptr);

    void push(const QString& text);
    void clear();
    QString current() const { return current_; }

  signals:
    void queued(const QString& text); // at the request, in order
    void shown(const QString& text);  // when it becomes visible
    void currentChanged();

  private:
    void showNext();

    QQueue<QString> waiting_;
    QString current_;
    bool showing_ = false;
    QTimer timer_;
};

} // namespace kes
