#pragma once
// A poster that runs work on the thread of `context` (the UI thread), for channel replies.
#include "channel/in_process_messenger.h"

#include <QObject>

namespace kes {
PosterFn qtPoster(QObject* context);
}
