#pragma once
// What the tray icon shows and offers, from the frame's connection and its frequent lines: the
// icon's look, the tooltip, and the menu's entries with what a pick does. Pure.
#include "app/shell/connection_display.h"

#include <QList>
#include <QString>

namespace kes {

// The icon's three looks.
enum class TrayLook { Off, Busy, On };

struct TrayLine {
    QString id;
    QString name;
};

struct TrayInput {
    Phase phase = Phase::Disconnected;
    bool connectBusy = false; // the one-tap connect would not take a tap now
    bool healing = false;
    bool signedIn = false;    // a frame is shown; without one only the window and 退出
    QString statusText;       // as the home page's status row says it
    QString lineName;         // the current line's, empty without one
    QString currentId;        // the current line's id
    QList<TrayLine> frequent; // the home page's lines, in its order (four at most are shown)
};

struct TrayEntry {
    enum class Action { ShowWindow, ToggleConnect, PickLine, Quit, Separator };
    Action action = Action::Separator;
    QString text;
    QString lineId; // for PickLine
    bool checkable = false;
    bool checked = false;
    bool enabled = true;

    friend bool operator==(const TrayEntry&, const TrayEntry&) = default;
};

inline constexpr int kTrayLines = 4;

TrayLook trayLook(const TrayInput& in);
// "红隼加速器 · <status> · <line>"; the parts that are empty are left out.
QString trayTooltip(const TrayInput& in);
QList<TrayEntry> trayMenu(const TrayInput& in);

} // namespace kes
