#include "app/test_driver/property_wait.h"

#include "app/test_driver/driver_commands.h"

#include <QJsonArray>

namespace kes {

PropertyWait::PropertyWait(DriverCommands& commands, QJsonObject request, QObject* parent)
    : QObject(parent), commands_(commands), request_(std::move(request)),
      limitMs_(request_.value("timeout_ms").toInt(kDefaultLimitMs)) {
    timer_.setInterval(kLookEveryMs);
    connect(&timer_, &QTimer::timeout, this, &PropertyWait::look);
}

void PropertyWait::start() {
    clock_.start();
    look();
    if (!clock_.isValid())
        return; // answered at the first look
    timer_.start();
}

bool PropertyWait::wanted(const QJsonValue& value) const {
    if (request_.contains("value"))
        return value == request_.value("value");
    const QJsonArray any = request_.value("one_of").toArray();
    return std::any_of(any.begin(), any.end(), [&](const QJsonValue& v) { return v == value; });
}

void PropertyWait::look() {
    QString fault;
    const QJsonValue value = commands_.sample(request_, &fault);
    const qint64 waited = clock_.elapsed();
    QJsonObject answer;
    if (!fault.isEmpty()) {
        answer = QJsonObject{{"ok", false}, {"error", fault}};
    } else if (wanted(value)) {
        answer = QJsonObject{{"ok", true}, {"value", value}, {"waited_ms", waited}};
    } else if (waited >= limitMs_) {
        const QJsonValue goal =
            request_.contains("value") ? request_.value("value") : request_.value("one_of");
        answer =
            QJsonObject{{"ok", false},
                        {"error", QStringLiteral("%1 was %2 after %3 ms, not %4%5")
                                      .arg(DriverCommands::describe(request_), DriverCommands::compact(value))
                                      .arg(limitMs_)
                                      .arg(request_.contains("value") ? QString() : QStringLiteral("one of "),
                                           DriverCommands::compact(goal))},
                        {"value", value},
                        {"waited_ms", waited}};
    } else {
        return;
    }
    timer_.stop();
    clock_.invalidate();
    emit finished(answer);
}

} // namespace kes
