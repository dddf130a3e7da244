#include "channel/qt/qt_poster.h"

#include <QMetaObject>
#include <QPointer>

namespace kes {

PosterFn qtPoster(QObject* context) {
    QPointer<QObject> ctx(context);
    return [ctx](std::function<void()> work) {
        if (ctx)
            QMetaObject::invokeMethod(ctx.data(), std::move(work), Qt::QueuedConnection);
    };
}

} // namespace kes
