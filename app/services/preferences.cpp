#include "app/services/preferences.h"

#include "app/services/preference_file.h"
#include "app/services/store_error.h"
#include "app/services/vpn.h"

#include <QVariantMap>
#include <array>
#include <vector>

namespace kes {

namespace {

struct Choice {
    const char* value;
    const char* label;
};

struct Setting {
    const char* name;            // kesctl's
    const char* key;             // the preference file's
    std::vector<Choice> choices; // the first is the default
};

const std::array<Setting, 4> kSettings{{
    {"close_action", "kes_close_action", {{"quit", "退出程序"}, {"tray", "最小化到托盘"}}},
    {"autostart", "kes_autostart", {{"off", ""}, {"on", ""}}},
    {"auto_connect", "kes_auto_connect", {{"off", ""}, {"on", ""}}},
    {"appearance", "kes_appearance", {{"light", "浅色"}, {"dark", "深色"}, {"system", "跟随系统"}}},
}};

const Setting* find(const QString& name) {
    for (const Setting& s : kSettings)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

bool takes(const Setting& s, const QString& value) {
    for (const Choice& c : s.choices)
        if (value == QLatin1String(c.value))
            return true;
    return false;
}

QVariantList choicesOf(const char* name) {
    QVariantList out;
    for (const Choice& c : find(QLatin1String(name))->choices)
        out.append(QVariantMap{{QStringLiteral("value"), QString::fromLatin1(c.value)},
                               {QStringLiteral("label"), QString::fromUtf8(c.label)}});
    return out;
}

QString read(const char* name) {
    return *Preferences::value(QLatin1String(name));
}

// Every instance hears a change made through any other one.
class ChangeHub : public QObject {
    Q_OBJECT
  public:
    static ChangeHub& instance() {
        static ChangeHub hub;
        return hub;
    }
  signals:
    void changed(const QString& name);
};

} // namespace

Preferences::Preferences(QObject* parent) : QObject(parent) {
    connect(&ChangeHub::instance(), &ChangeHub::changed, this, &Preferences::announce);
}

QStringList Preferences::names() {
    QStringList out;
    for (const Setting& s : kSettings)
        out << QLatin1String(s.name);
    return out;
}

QStringList Preferences::valuesOf(const QString& name) {
    QStringList out;
    if (const Setting* s = find(name))
        for (const Choice& c : s->choices)
            out << QLatin1String(c.value);
    return out;
}

std::optional<QString> Preferences::value(const QString& name) {
    const Setting* s = find(name);
    if (!s)
        return std::nullopt;
    const std::optional<QString> stored = PreferenceFile::read(QLatin1String(s->key));
    if (stored && takes(*s, *stored))
        return stored;
    return QLatin1String(s->choices.front().value);
}

bool Preferences::setValue(const QString& name, const QString& value) {
    const Setting* s = find(name);
    if (!s || !takes(*s, value))
        return false;
    // Written even when it reads the same: a damaged or unknown stored value is replaced.
    const bool same = PreferenceFile::read(QLatin1String(s->key)) == value;
    PreferenceFile::write(QLatin1String(s->key), value);
    if (!same)
        emit ChangeHub::instance().changed(name);
    return true;
}

void Preferences::set(const QString& name, const QString& value) {
    try {
        setValue(name, value);
    } catch (const StoreError& e) {
        emit writeFailed(QString::fromStdString(e.what()));
        announce(name); // views that moved ahead of the file move back
    }
}

void Preferences::announce(const QString& name) {
    if (name == QLatin1String("close_action"))
        emit closeActionChanged();
    else if (name == QLatin1String("autostart"))
        emit autostartChanged();
    else if (name == QLatin1String("auto_connect"))
        emit autoConnectChanged();
    else if (name == QLatin1String("appearance"))
        emit appearanceChanged();
}

QString Preferences::closeAction() const {
    return read("close_action");
}
void Preferences::setCloseAction(const QString& action) {
    set(QStringLiteral("close_action"), action);
}
bool Preferences::closeToTray() const {
    return closeAction() == QLatin1String("tray");
}
bool Preferences::autostart() const {
    return read("autostart") == QLatin1String("on");
}
void Preferences::setAutostart(bool on) {
    if (on == autostart())
        return;
    set(QStringLiteral("autostart"), on ? QStringLiteral("on") : QStringLiteral("off"));
    if (autostart() == on)
        applyAutostart(this, on);
}

QCoro::Task<void> Preferences::applyAutostart(QPointer<Preferences> self, bool on) {
    const bool done = co_await Vpn::setLogonStart(on);
    if (done)
        co_return;
    try {
        setValue(QStringLiteral("autostart"), on ? QStringLiteral("off") : QStringLiteral("on"));
    } catch (const StoreError&) {
        // the file cannot be written either: it says what the user chose, the system does not
    }
    if (self)
        emit self->autostartRefused();
}
bool Preferences::autoConnect() const {
    return read("auto_connect") == QLatin1String("on");
}
void Preferences::setAutoConnect(bool on) {
    set(QStringLiteral("auto_connect"), on ? QStringLiteral("on") : QStringLiteral("off"));
}
QString Preferences::appearance() const {
    return read("appearance");
}
void Preferences::setAppearance(const QString& look) {
    set(QStringLiteral("appearance"), look);
}
QVariantList Preferences::closeActionChoices() {
    return choicesOf("close_action");
}
QVariantList Preferences::appearanceChoices() {
    return choicesOf("appearance");
}

} // namespace kes

#include "preferences.moc"
