#pragma once
// The library's log categories; a line names its category after "kes." ("api", "connect"...).
// Everything written to them goes through the redaction of app_log.h before the file.
#include <QLoggingCategory>

namespace kes::logs {
Q_DECLARE_LOGGING_CATEGORY(api)
Q_DECLARE_LOGGING_CATEGORY(connect)
Q_DECLARE_LOGGING_CATEGORY(guard)
Q_DECLARE_LOGGING_CATEGORY(heal)
Q_DECLARE_LOGGING_CATEGORY(host)
Q_DECLARE_LOGGING_CATEGORY(update)
Q_DECLARE_LOGGING_CATEGORY(component)
} // namespace kes::logs
