#include "app/test_driver/driver_commands.h"

#include "app/test_driver/property_reader.h"

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>

namespace kes {

namespace {

struct Refusal {
    QString error;
};

[[noreturn]] void refuse(const QString& error) {
    throw Refusal{error};
}

QJsonObject refusal(const QString& error) {
    return QJsonObject{{"ok", false}, {"error", error}};
}

QString text(const QJsonObject& r, const char* key, bool required) {
    const QJsonValue v = r.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        if (required)
            refuse(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
        return {};
    }
    if (!v.isString())
        refuse(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    if (v.toString().isEmpty())
        refuse(QStringLiteral("\"%1\" is empty").arg(QLatin1String(key)));
    return v.toString();
}

int whole(const QJsonObject& r, const char* key, int fallback, int min, int max) {
    const QJsonValue v = r.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    const double d = v.toDouble(-1e300);
    if (!v.isDouble() || d != static_cast<double>(static_cast<long long>(d)) || d < min || d > max)
        refuse(QStringLiteral("\"%1\" must be a whole number from %2 to %3")
                   .arg(QLatin1String(key))
                   .arg(min)
                   .arg(max));
    return static_cast<int>(d);
}

bool flag(const QJsonObject& r, const char* key) {
    const QJsonValue v = r.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return false;
    if (!v.isBool())
        refuse(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key)));
    return v.toBool();
}

QString compactText(const QJsonValue& v) {
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// QML types' meta objects are named after their file with a suffix: "LineTile_QMLTYPE_12".
QString className(const QObject* o) {
    QString name = QString::fromLatin1(o->metaObject()->className());
    for (const char* suffix : {"_QMLTYPE_", "_QML_"}) {
        const int at = name.indexOf(QLatin1String(suffix));
        if (at > 0)
            name.truncate(at);
    }
    return name;
}

const QString kExists = QStringLiteral("@exists");
const QString kShown = QStringLiteral("@shown");

} // namespace

DriverCommands::DriverCommands(QQuickWindow* window) : window_(window), finder_(window), input_(window) {}

QJsonObject DriverCommands::run(const QJsonObject& r) {
    if (!window_)
        return refusal(QStringLiteral("the window is gone"));
    try {
        const QString cmd = text(r, "cmd", true);
        if (cmd == QLatin1String("hello"))
            return hello();
        if (cmd == QLatin1String("find"))
            return find(r);
        if (cmd == QLatin1String("items"))
            return items(r);
        if (cmd == QLatin1String("press"))
            return press(r);
        if (cmd == QLatin1String("type"))
            return type(r);
        if (cmd == QLatin1String("key"))
            return keys(r);
        if (cmd == QLatin1String("scroll"))
            return scroll(r);
        if (cmd == QLatin1String("get"))
            return get(r);
        if (cmd == QLatin1String("grab"))
            return grab(r);
        if (cmd == QLatin1String("close"))
            return close();
        refuse(QStringLiteral("unknown cmd \"%1\"").arg(cmd));
    } catch (const Refusal& e) {
        return refusal(e.error);
    }
}

QObject* DriverCommands::target(const QJsonObject& r, bool windowIfUnnamed) {
    const QString name = text(r, "name", !windowIfUnnamed);
    const QString under = text(r, "under", false);
    QObject* scope = nullptr;
    if (!under.isEmpty() && !(scope = finder_.find(under)))
        refuse(QStringLiteral("no item \"%1\"").arg(under));
    if (name.isEmpty())
        return window_;
    QObject* found = finder_.find(name, scope);
    if (!found)
        refuse(under.isEmpty() ? QStringLiteral("no item \"%1\"").arg(name)
                               : QStringLiteral("no item \"%1\" under \"%2\"").arg(name, under));
    return found;
}

QQuickItem* DriverCommands::reachableItem(const QJsonObject& r, bool mustBeEnabled) {
    QObject* found = target(r, false);
    auto* item = qobject_cast<QQuickItem*>(found);
    const QString name = found->objectName();
    if (!item)
        refuse(QStringLiteral("\"%1\" is not an item (%2)").arg(name, className(found)));
    if (!window_->isVisible())
        refuse(QStringLiteral("the window is not shown"));
    if (!finder_.shown(item))
        refuse(QStringLiteral("\"%1\" is not shown").arg(name));
    if (mustBeEnabled && !item->isEnabled())
        refuse(QStringLiteral("\"%1\" is disabled").arg(name));
    // Its centre, where a user aims, must be in sight: not outside the window or cut away by
    // a list that clips it.
    if (!finder_.visibleRect(item).contains(ItemFinder::windowRect(item).center()))
        refuse(QStringLiteral("the centre of \"%1\" is out of sight (scroll it into view)").arg(name));
    return item;
}

QJsonObject DriverCommands::describeItem(const QQuickItem* item) const {
    const QRectF rect = ItemFinder::windowRect(item);
    QJsonObject out{{"name", item->objectName()},
                    {"class", className(item)},
                    {"shown", finder_.shown(item)},
                    {"enabled", item->isEnabled()},
                    {"x", rect.x()},
                    {"y", rect.y()},
                    {"width", rect.width()},
                    {"height", rect.height()}};
    const QVariant t = item->property("text");
    if (t.metaType().id() == QMetaType::QString)
        out.insert("text", t.toString());
    return out;
}

QJsonObject DriverCommands::hello() {
    return QJsonObject{{"ok", true},
                       {"pid", QCoreApplication::applicationPid()},
                       {"title", window_->title()},
                       {"shown", window_->isVisible()},
                       {"exposed", window_->isExposed()},
                       {"width", window_->width()},
                       {"height", window_->height()}};
}

QJsonObject DriverCommands::find(const QJsonObject& r) {
    QObject* found = target(r, false);
    if (const auto* item = qobject_cast<const QQuickItem*>(found)) {
        QJsonObject out = describeItem(item);
        out.insert("ok", true);
        return out;
    }
    return QJsonObject{{"ok", true},
                       {"name", found->objectName()},
                       {"class", className(found)},
                       {"shown", finder_.shown(found)}};
}

QJsonObject DriverCommands::items(const QJsonObject& r) {
    QQuickItem* scope = nullptr;
    if (!text(r, "under", false).isEmpty()) {
        QJsonObject named{{"name", r.value("under")}};
        scope = qobject_cast<QQuickItem*>(target(named, false));
        if (!scope)
            refuse(QStringLiteral("\"%1\" is not an item").arg(r.value("under").toString()));
    }
    QJsonArray list;
    for (QQuickItem* item : finder_.items(scope)) {
        if (!finder_.shown(item))
            continue;
        QJsonObject d = describeItem(item);
        if (item->objectName().isEmpty() && d.value("text").toString().isEmpty())
            continue;
        d.remove("shown");
        list.append(d);
    }
    return QJsonObject{{"ok", true}, {"items", list}};
}

QJsonObject DriverCommands::press(const QJsonObject& r) {
    QQuickItem* item = reachableItem(r, true);
    const QPointF at = ItemFinder::windowRect(item).center();
    input_.click(at);
    return QJsonObject{{"ok", true}, {"x", at.x()}, {"y", at.y()}};
}

QJsonObject DriverCommands::type(const QJsonObject& r) {
    const QJsonValue given = r.value("text");
    if (!given.isString())
        refuse(QStringLiteral("\"text\" must be a text"));
    const bool replace = flag(r, "replace");
    QQuickItem* field = reachableItem(r, true);
    input_.click(ItemFinder::windowRect(field).center());
    QQuickItem* focus = window_ ? window_->activeFocusItem() : nullptr;
    if (!focus || (focus != field && !field->isAncestorOf(focus)))
        refuse(QStringLiteral("\"%1\" did not take the keyboard focus").arg(field->objectName()));
    if (replace) {
        input_.keys(QKeySequence(QKeySequence::SelectAll));
        input_.keys(QKeySequence(Qt::Key_Backspace));
    } else {
        input_.keys(QKeySequence(Qt::Key_End)); // after what the field holds, not where it was clicked
    }
    input_.type(given.toString());
    QJsonObject out{{"ok", true}};
    const QVariant now = field->property("text");
    if (now.metaType().id() == QMetaType::QString)
        out.insert("text", now.toString());
    return out;
}

QJsonObject DriverCommands::keys(const QJsonObject& r) {
    const QString given = text(r, "keys", true);
    const QKeySequence sequence = QKeySequence::fromString(given, QKeySequence::PortableText);
    bool sound = !sequence.isEmpty();
    for (int i = 0; sound && i < sequence.count(); ++i)
        sound = sequence[i].key() != Qt::Key_unknown && sequence[i].key() != 0;
    if (!sound)
        refuse(QStringLiteral("\"%1\" is not a key sequence (e.g. \"Return\", \"Ctrl+A\")").arg(given));
    input_.keys(sequence);
    const QQuickItem* focus = window_ ? window_->activeFocusItem() : nullptr;
    return QJsonObject{{"ok", true}, {"focus", focus ? focus->objectName() : QString()}};
}

QJsonObject DriverCommands::scroll(const QJsonObject& r) {
    const int down = whole(r, "dy", 0, -100, 100);
    const int right = whole(r, "dx", 0, -100, 100);
    if (down == 0 && right == 0)
        refuse(QStringLiteral("\"dy\" or \"dx\" must be given (wheel notches)"));
    QQuickItem* item = reachableItem(r, false);
    input_.wheel(finder_.visibleRect(item).center(), down, right);
    return QJsonObject{{"ok", true}};
}

QJsonValue DriverCommands::property(QObject* object, const QString& path) {
    if (path == kExists)
        return true;
    if (path == kShown)
        return finder_.shown(object);
    QString error;
    std::optional<QJsonValue> value = PropertyReader::read(object, path, &error);
    if (!value)
        refuse(error);
    return *value;
}

QJsonObject DriverCommands::get(const QJsonObject& r) {
    const QString path = text(r, "property", true);
    QObject* object = nullptr;
    try {
        object = target(r, true);
    } catch (const Refusal&) {
        if (path == kExists || path == kShown)
            return QJsonObject{{"ok", true}, {"value", false}};
        throw;
    }
    return QJsonObject{{"ok", true}, {"value", property(object, path)}};
}

QJsonObject DriverCommands::grab(const QJsonObject& r) {
    const QString path = text(r, "path", true);
    if (!window_->isExposed())
        refuse(QStringLiteral("the window is not exposed"));
    const QImage image = window_->grabWindow();
    if (image.isNull())
        refuse(QStringLiteral("the window could not be grabbed"));
    if (!image.save(path, "PNG"))
        refuse(QStringLiteral("could not write %1").arg(path));
    return QJsonObject{{"ok", true}, {"path", path}, {"width", image.width()}, {"height", image.height()}};
}

QJsonObject DriverCommands::close() {
    // After the answer has gone out, as the close button would.
    QMetaObject::invokeMethod(window_, &QWindow::close, Qt::QueuedConnection);
    return QJsonObject{{"ok", true}};
}

std::optional<QJsonObject> DriverCommands::checkWait(const QJsonObject& r) {
    try {
        text(r, "property", true);
        text(r, "name", false);
        text(r, "under", false);
        whole(r, "timeout_ms", 0, 0, 600000);
        const bool one = r.contains("value"), any = r.contains("one_of");
        if (one == any)
            refuse(QStringLiteral("a wait needs \"value\" or \"one_of\""));
        if (any && !r.value("one_of").isArray())
            refuse(QStringLiteral("\"one_of\" must be a list"));
    } catch (const Refusal& e) {
        return refusal(e.error);
    }
    return std::nullopt;
}

QJsonValue DriverCommands::sample(const QJsonObject& r, QString* fault) {
    if (!window_) {
        *fault = QStringLiteral("the window is gone");
        return QJsonValue::Null;
    }
    const QString path = r.value("property").toString();
    QObject* object = nullptr;
    try {
        object = target(r, true);
    } catch (const Refusal&) {
        return (path == kExists || path == kShown) ? QJsonValue(false) : QJsonValue(QJsonValue::Null);
    }
    try {
        return property(object, path);
    } catch (const Refusal& e) {
        *fault = e.error;
        return QJsonValue::Null;
    }
}

QString DriverCommands::compact(const QJsonValue& v) {
    return compactText(v);
}

QString DriverCommands::describe(const QJsonObject& r) {
    const QString name = r.value("name").toString();
    return (name.isEmpty() ? QStringLiteral("window") : name) + QLatin1Char('.') +
           r.value("property").toString();
}

} // namespace kes
