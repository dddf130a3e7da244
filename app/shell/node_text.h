#pragma once
// Node records are read leniently: a field is taken in its text form.
#include <QJsonObject>
#include <QString>

namespace kes {

// Texts as they are, integral numbers without a fraction, truth values as "true"/"false";
// absent, null, lists and objects as empty text.
QString nodeText(const QJsonObject& node, QLatin1String key);

} // namespace kes
