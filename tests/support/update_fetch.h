#pragma once
// Runs one update download to its end: the file it left, the text of the kes::UpdateError it
// threw, and every progress report (received, total) on the way.
#include "app/services/updates/update_download.h"
#include "app/services/updates/update_error.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

namespace kes::test {

struct UpdateFetch {
    QString file;
    QString error;
    QList<QPair<qint64, qint64>> progress;
};

inline UpdateFetch fetchUpdate(const UpdateInfo& info, const QString& dir) {
    UpdateFetch out;
    auto task = [&]() -> QCoro::Task<void> {
        try {
            out.file = co_await kes::update::download(info, dir, [&](qint64 r, qint64 t) {
                out.progress.append({r, t});
            });
        } catch (const UpdateError& e) {
            out.error = e.message();
        }
    };
    QCoro::waitFor(task());
    return out;
}

} // namespace kes::test
