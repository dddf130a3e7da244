#pragma once
// The small text rules several screens share: days of membership left, a date, two-digit
// numbers and an e-mail address shown masked.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace kes::format {

// Whole days left until `expireAt` (seconds since the epoch), counted in whole hours and
// rounded up to days: 1 hour gives 1, 24 hours 1, 25 hours 2. 0 when absent, past or under an hour.
int daysLeft(std::optional<qint64> expireAt, qint64 nowSecs);
int daysLeft(std::optional<qint64> expireAt); // against the current time

// "2026-03-07" in local time; "-" when absent or not above 0.
QString fmtDate(std::optional<qint64> ts);

// The decimal text, left-filled with "0" to at least two characters.
QString two(int n);

// "ab**@x.com": the first two characters kept, two or four asterisks for the rest of the name.
// Addresses whose "@" is missing or within the first three characters stay as they are; an
// empty text gives "-".
QString maskEmail(const QString& email);

} // namespace kes::format
