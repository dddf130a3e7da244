#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/preferences.h"
#include "app/services/store_error.h"
#include "app/services/vpn.h"

#include <QJsonArray>

namespace kesctl {

namespace {
using kes::Preferences;

QCoro::Task<int> run(Context& c) {
    const QString cmd = QStringLiteral("prefs");
    if (c.args.isEmpty()) {
        QJsonObject line{{QStringLiteral("ok"), true}};
        for (const QString& name : Preferences::names())
            line.insert(name, *Preferences::value(name));
        printLine(cmd, line);
        co_return kOk;
    }
    const QString name = c.args[0];
    const QStringList values = Preferences::valuesOf(name);
    if (values.isEmpty())
        co_return refuse(c, QStringLiteral("no preference %1 (one of %2)")
                                .arg(name, Preferences::names().join(QStringLiteral(", "))));
    if (c.args.size() > 1) {
        const QString value = c.args[1];
        if (!values.contains(value))
            co_return refuse(c, QStringLiteral("%1 is one of %2, not %3")
                                    .arg(name, values.join(QStringLiteral(", ")), value));
        // The start at sign-in is the host's to register, as the window's switch has it.
        if (name == QLatin1String("autostart") &&
            !co_await kes::Vpn::setLogonStart(value == QLatin1String("on"))) {
            printFailure(cmd, QStringLiteral("the start at sign-in could not be changed"),
                         QStringLiteral("the host did not register or remove it"));
            co_return kFailed;
        }
        try {
            Preferences::setValue(name, value);
        } catch (const kes::StoreError& e) {
            printFailure(cmd, QStringLiteral("cannot store the preference"),
                         QString::fromStdString(e.what()));
            co_return kFailed;
        }
    }
    printLine(cmd, QJsonObject{{QStringLiteral("ok"), true},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("value"), *Preferences::value(name)},
                               {QStringLiteral("values"), QJsonArray::fromStringList(values)}});
    co_return kOk;
}
} // namespace

Command cmd_prefs() {
    return {"prefs", "[name] [value]",
            "the desktop preferences: all of them, one (with the values it takes), or set one "
            "(close_action quit|tray, autostart off|on, auto_connect off|on, appearance light|dark|system); "
            "a missing or unknown stored value reads as the first",
            &run};
}

} // namespace kesctl
