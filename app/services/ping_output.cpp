#include "app/services/ping_output.h"

#include <QRegularExpression>

namespace kes {

std::optional<double> meanEchoMs(const QString& output) {
    static const QRegularExpression figure(QStringLiteral(R"([=<]\s*(\d+(?:[.,]\d+)?)\s*ms)"),
                                           QRegularExpression::CaseInsensitiveOption);
    double sum = 0;
    int count = 0;
    for (auto it = figure.globalMatch(output); it.hasNext();) {
        QString number = it.next().captured(1);
        number.replace(u',', u'.');
        bool ok = false;
        const double v = number.toDouble(&ok);
        if (ok && v > 0) {
            sum += v;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    const double mean = sum / count;
    return mean < 1.0 ? 1.0 : mean;
}

} // namespace kes
