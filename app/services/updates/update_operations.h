#pragma once
// The three steps of an update as replaceable operations, so the dialog can be driven by fakes.
#include "app/services/updates/update_download.h"
#include "app/services/updates/update_info.h"

#include <QCoroTask>
#include <functional>
#include <optional>

namespace kes::update {

struct Operations {
    std::function<QCoro::Task<std::optional<UpdateInfo>>()> check;
    std::function<QCoro::Task<QString>(UpdateInfo, ProgressFn)> download;
    std::function<QCoro::Task<void>(QString)> install;
};

} // namespace kes::update
