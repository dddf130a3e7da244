#include "app/services/log/log_categories.h"

namespace kes::logs {
// Information and up: a user's log tells what happened without being switched on first.
Q_LOGGING_CATEGORY(api, "kes.api", QtInfoMsg)
Q_LOGGING_CATEGORY(connect, "kes.connect", QtInfoMsg)
Q_LOGGING_CATEGORY(guard, "kes.guard", QtInfoMsg)
Q_LOGGING_CATEGORY(heal, "kes.heal", QtInfoMsg)
Q_LOGGING_CATEGORY(host, "kes.host", QtInfoMsg)
Q_LOGGING_CATEGORY(update, "kes.update", QtInfoMsg)
Q_LOGGING_CATEGORY(component, "kes.component", QtInfoMsg)
} // namespace kes::logs
