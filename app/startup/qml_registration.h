#pragma once
// Everything QML sees of the C++ side is declared to the module "Kestrel" here, in one scheme:
// - controllers and view models that hold logic live in kes_app_core (Qt Core + Network, tested
//   without an engine) and are declared below as foreign types;
// - a C++ type that exists only for the views lives with the module and declares itself with
//   QML_ELEMENT in its own header, listed in the module's sources (app/CMakeLists.txt).
// Types that a controller owns and hands out are uncreatable from QML. The process-wide Look is
// the one instance singleton: every engine gets that one object.
#include "app/pages/devices_model.h"
#include "app/pages/invite_controller.h"
#include "app/pages/notice_model.h"
#include "app/pages/page_controller.h"
#include "app/pages/plan_list_model.h"
#include "app/pages/purchase_controller.h"
#include "app/pages/settings_controller.h"
#include "app/screens/login_controller.h"
#include "app/screens/update_dialog_controller.h"
#include "app/services/preferences.h"
#include "app/services/vpn_state.h"
#include "app/shell/connection_display.h"
#include "app/shell/kernel_progress.h"
#include "app/shell/line_filter.h"
#include "app/shell/line_model.h"
#include "app/shell/line_summary.h"
#include "app/shell/page.h"
#include "app/shell/session_panel.h"
#include "app/shell/shell_state.h"
#include "app/shell/toast_queue.h"
#include "app/shell/user_record.h"
#include "app/theme/look.h"

#include <QJSEngine>
#include <QtQml/qqml.h>

namespace kes::qml {

// One look for the process, whatever engine draws (the Theme reads it).
struct LookForeign {
    Q_GADGET
    QML_FOREIGN(kes::Look)
    QML_SINGLETON
    QML_NAMED_ELEMENT(Look)
  public:
    static kes::Look* create(QQmlEngine*, QJSEngine*) {
        QJSEngine::setObjectOwnership(&kes::Look::instance(), QJSEngine::CppOwnership);
        return &kes::Look::instance();
    }
};

struct ShellStateForeign {
    Q_GADGET
    QML_FOREIGN(kes::ShellState)
    QML_NAMED_ELEMENT(ShellState)
};

// Its keys are lower case, which QML cannot name: views read the connection through the
// display state of ShellState.
namespace VpnStateForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(kes::vpn_state_meta)
QML_NAMED_ELEMENT(VpnState)
} // namespace VpnStateForeign

namespace PageForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(kes::page_meta)
QML_NAMED_ELEMENT(Page)
} // namespace PageForeign

// Phase and Tone: the connection's display state.
namespace ConnectionDisplayForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(kes::connection_display_meta)
QML_NAMED_ELEMENT(Connection)
} // namespace ConnectionDisplayForeign

struct UserRecordForeign {
    Q_GADGET
    QML_FOREIGN(kes::UserRecord)
    QML_VALUE_TYPE(userRecord)
    QML_UNCREATABLE("made by ShellState")
};

struct LineSummaryForeign {
    Q_GADGET
    QML_FOREIGN(kes::LineSummary)
    QML_VALUE_TYPE(lineSummary)
    QML_UNCREATABLE("made by ShellState")
};

struct LineModelForeign {
    Q_GADGET
    QML_FOREIGN(kes::LineModel)
    QML_NAMED_ELEMENT(LineModel)
    QML_UNCREATABLE("owned by ShellState")
};

struct CountedRowsForeign {
    Q_GADGET
    QML_FOREIGN(kes::CountedRows)
    QML_ANONYMOUS
};

// Views may filter a line model of their own (sourceModel, group).
struct LineFilterForeign {
    Q_GADGET
    QML_FOREIGN(kes::LineFilter)
    QML_NAMED_ELEMENT(LineFilter)
};

struct FirstRowsForeign {
    Q_GADGET
    QML_FOREIGN(kes::FirstRows)
    QML_NAMED_ELEMENT(FirstRows)
};

struct ToastQueueForeign {
    Q_GADGET
    QML_FOREIGN(kes::ToastQueue)
    QML_NAMED_ELEMENT(ToastQueue)
    QML_UNCREATABLE("owned by ShellState")
};

struct KernelProgressForeign {
    Q_GADGET
    QML_FOREIGN(kes::KernelProgress)
    QML_NAMED_ELEMENT(KernelProgress)
    QML_UNCREATABLE("owned by ShellState")
};

struct SessionPanelForeign {
    Q_GADGET
    QML_FOREIGN(kes::SessionPanel)
    QML_NAMED_ELEMENT(SessionPanel)
    QML_UNCREATABLE("owned by ShellState")
};

struct UpdateDialogControllerForeign {
    Q_GADGET
    QML_FOREIGN(kes::UpdateDialogController)
    QML_NAMED_ELEMENT(UpdateDialogController)
};

struct LoginControllerForeign {
    Q_GADGET
    QML_FOREIGN(kes::LoginController)
    QML_NAMED_ELEMENT(LoginController)
};

// The base of the page controllers: its `shell` is set on each of them.
struct PageControllerForeign {
    Q_GADGET
    QML_FOREIGN(kes::PageController)
    QML_ANONYMOUS
};

struct PurchaseControllerForeign {
    Q_GADGET
    QML_FOREIGN(kes::PurchaseController)
    QML_NAMED_ELEMENT(PurchaseController)
};

struct PlanListModelForeign {
    Q_GADGET
    QML_FOREIGN(kes::PlanListModel)
    QML_NAMED_ELEMENT(PlanListModel)
    QML_UNCREATABLE("owned by PurchaseController")
};

struct SettingsControllerForeign {
    Q_GADGET
    QML_FOREIGN(kes::SettingsController)
    QML_NAMED_ELEMENT(SettingsController)
};

struct DevicesModelForeign {
    Q_GADGET
    QML_FOREIGN(kes::DevicesModel)
    QML_NAMED_ELEMENT(DevicesModel)
    QML_UNCREATABLE("owned by SettingsController")
};

struct InviteControllerForeign {
    Q_GADGET
    QML_FOREIGN(kes::InviteController)
    QML_NAMED_ELEMENT(InviteController)
};

// Each instance reads the file and hears every other one's change.
struct PreferencesForeign {
    Q_GADGET
    QML_FOREIGN(kes::Preferences)
    QML_NAMED_ELEMENT(Preferences)
};

struct NoticeModelForeign {
    Q_GADGET
    QML_FOREIGN(kes::NoticeModel)
    QML_NAMED_ELEMENT(NoticeModel)
};

} // namespace kes::qml
