#pragma once
// What assistive technology is told unasked: each call is one alert on an item of the tree,
// which a screen reader speaks under the item's name. A toast is announced once as it shows,
// and the connection once each time it settles (ConnectionAnnouncer).
#include "app/shell/connection_display.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqml.h>
#include <functional>
#include <optional>

namespace kes {

class Announcer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
  public:
    using QObject::QObject;
    Q_INVOKABLE void alert(QQuickItem* item) const;
    // Tests see each alert here as well (the offscreen platform has no accessibility bridge).
    static void setObserver(std::function<void(QQuickItem*)> observer);
};

// Follows the connection's phase and, when it settles in another state than the one it last
// settled in, names that state ("已连接", "未连接") and alerts through `speaker`. The phase
// the frame starts in is not news.
class ConnectionAnnouncer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kes::connection_display_meta::Phase phase READ phase WRITE setPhase NOTIFY phaseChanged FINAL)
    Q_PROPERTY(QString text READ text NOTIFY announced FINAL)
    Q_PROPERTY(QQuickItem* speaker READ speaker WRITE setSpeaker NOTIFY speakerChanged FINAL)
  public:
    using QObject::QObject;
    Phase phase() const { return phase_; }
    void setPhase(Phase p);
    QString text() const { return text_; }
    QQuickItem* speaker() const { return speaker_; }
    void setSpeaker(QQuickItem* item);

  signals:
    void phaseChanged();
    void announced();
    void speakerChanged();

  private:
    Phase phase_ = Phase::Disconnected;
    std::optional<Phase> settled_; // the last settled phase seen
    QString text_;
    QPointer<QQuickItem> speaker_;
};

} // namespace kes
