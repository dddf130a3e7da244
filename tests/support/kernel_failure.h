#pragma once
// Runs a component task to its end: the text of the kes::KernelError it threw, or empty text.
#include "app/services/kernel_error.h"

#include <QCoroTask>
#include <QString>

namespace kes::test {

inline QCoro::Task<QString> kernelFailure(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (const kes::KernelError& e) {
        co_return e.message();
    }
    co_return QString();
}

} // namespace kes::test
