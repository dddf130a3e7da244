#pragma once
// A process runner for tests: answers every call with the same output after a short while (or
// with what `answerOf` and `delayOf` say for its arguments) and keeps count of the calls and of
// how many ran at once.
#include "app/services/process_runner.h"

#include <QCoroTimer>
#include <QList>
#include <algorithm>
#include <functional>

namespace kes::test {

class FakeProcessRunner {
  public:
    struct Call {
        QString program;
        QStringList arguments;
        std::chrono::milliseconds limit;
    };

    std::optional<ProcessOutput> answer;
    std::chrono::milliseconds delay{5};
    std::function<std::optional<ProcessOutput>(const QStringList& arguments)> answerOf;
    std::function<std::chrono::milliseconds(const QStringList& arguments)> delayOf;
    QList<Call> calls;
    int running = 0;
    int mostAtOnce = 0;

    ProcessRunner runner() {
        return [this](QString program, QStringList arguments, std::chrono::milliseconds limit) {
            return run(this, std::move(program), std::move(arguments), limit);
        };
    }

  private:
    static QCoro::Task<std::optional<ProcessOutput>>
    run(FakeProcessRunner* self, QString program, QStringList arguments, std::chrono::milliseconds limit) {
        self->calls.append({program, arguments, limit});
        self->mostAtOnce = std::max(self->mostAtOnce, ++self->running);
        const std::chrono::milliseconds delay = self->delayOf ? self->delayOf(arguments) : self->delay;
        co_await QCoro::sleepFor(delay);
        --self->running;
        // a copy: QCoro moves from a non-const lvalue given to co_return
        const std::optional<ProcessOutput> answer = self->answerOf ? self->answerOf(arguments) : self->answer;
        co_return answer;
    }
};

} // namespace kes::test
