#include "app/services/log/log_categories.h"

namespace kes::logs {
// Quiet until the log starts (app_log.h turns information on for them): a program or test
// without the log prints none of it.
Q_LOGGING_CATEGORY(api, "kes.api", QtWarningMsg)
Q_LOGGING_CATEGORY(connect, "kes.connect", QtWarningMsg)
Q_LOGGING_CATEGORY(guard, "kes.guard", QtWarningMsg)
Q_LOGGING_CATEGORY(heal, "kes.heal", QtWarningMsg)
Q_LOGGING_CATEGORY(host, "kes.host", QtWarningMsg)
Q_LOGGING_CATEGORY(update, "kes.update", QtWarningMsg)
Q_LOGGING_CATEGORY(component, "kes.component", QtWarningMsg)
} // namespace kes::logs
