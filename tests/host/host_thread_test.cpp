// The host program's thread hand-off without Qt: the messenger it makes (its platform thread, the
// host core on the stand-in) with a poster that carries each answer to a "UI thread" of its own,
// as the program's Qt poster does. Under ThreadSanitizer this is the program's hand-off as it
// runs, calls, answers and the close with calls still queued.
#include "standin_env.h"

#include "channel/envelope.h"
#include "channel/vpn_contract.h"
#include "host/core/host_channel.h"
#include "host/core/host_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using kes::Answer;
using kes::Value;

namespace {

// The program's UI thread: work posted to it runs there, in order, until it is ended.
class UiThread {
  public:
    UiThread() : thread_([this] { loop(); }) {}
    ~UiThread() {
        post({});
        thread_.join();
    }
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    kes::PosterFn poster() {
        return [this](std::function<void()> work) { post(std::move(work)); };
    }
    // Runs `f` there and waits for it.
    void run(std::function<void()> f) {
        std::promise<void> done;
        post([&] {
            f();
            done.set_value();
        });
        done.get_future().wait();
    }
    std::thread::id id() const { return thread_.get_id(); }

  private:
    void post(std::function<void()> work) {
        {
            std::lock_guard lock(mu_);
            queue_.push_back(std::move(work));
        }
        cv_.notify_one();
    }
    void loop() {
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(mu_);
                cv_.wait(lock, [&] { return !queue_.empty(); });
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            if (!next)
                return;
            next();
        }
    }

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    std::thread thread_;
};

struct Received {
    std::string method;
    Answer answer;
    bool onUiThread = false;
};

class HostThread : public ::testing::Test {
  protected:
    kes::test::StandinEnv env;
    UiThread ui;
    std::unique_ptr<kes::InProcessMessenger> messenger; // made, used and ended on the UI thread
    std::vector<Received> received;                     // UI thread only
    std::size_t expected = 0;                           // set before the calls are sent
    std::promise<void> allReceived;

    void start() {
        ui.run([&] { messenger = kes::host::makeHostMessenger(ui.poster(), kes::host::systemPlatform()); });
    }
    // From the UI thread; the answer comes back there.
    void send(const std::string& method) {
        messenger->send(
            std::string(kes::vpn::kChannel), kes::encodeCall({method, {}}), [this, method](kes::Bytes reply) {
                received.push_back({method, kes::decodeAnswer(reply).value_or(Answer::error("?", "?")),
                                    std::this_thread::get_id() == ui.id()});
                if (received.size() == expected)
                    allReceived.set_value();
            });
    }
};

// Calls made one after another from the UI thread run on the platform thread in order, and each
// answer reaches the UI thread, with the stand-in's state as the calls before it left it.
TEST_F(HostThread, AnswersComeBackToTheUiThreadInOrder) {
    start();
    const struct {
        const char* method;
        Value answer;
    } calls[] = {
        {"status", Value("disconnected")}, {"kernelDir", Value(env.componentDir())},
        {"setProxy", Value(true)},         {"proxyRunning", Value(false)},
        {"clearProxy", Value(true)},       {"disconnect", Value(true)},
        {"status", Value("disconnected")},
    };
    const std::size_t rounds = 20;
    expected = rounds * std::size(calls);
    ui.run([&] {
        for (std::size_t r = 0; r < rounds; ++r)
            for (const auto& c : calls)
                send(c.method);
    });
    ASSERT_EQ(allReceived.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    std::vector<Received> got;
    ui.run([&] { got = received; });
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto& c = calls[i % std::size(calls)];
        EXPECT_EQ(got[i].method, c.method) << i;
        EXPECT_TRUE(got[i].answer.isSuccess()) << c.method << ": " << got[i].answer.message;
        EXPECT_EQ(got[i].answer.value, c.answer) << c.method;
        EXPECT_TRUE(got[i].onUiThread) << c.method;
    }
    ui.run([&] { messenger.reset(); });
}

// The window closes with calls still queued: the messenger ends on the UI thread, the call in
// progress finishes, the rest are dropped; the answers that were posted still run on the UI
// thread after the messenger is gone, and they are the first calls, in order.
TEST_F(HostThread, ClosingWithCallsQueued) {
    for (int round = 0; round < 20; ++round) {
        start();
        ui.run([&] {
            received.clear();
            for (int i = 0; i < 50; ++i)
                send(i % 2 ? "status" : "kernelDir");
            messenger.reset();
        });
        // the answers posted before the end were queued before this
        ui.run([&] {
            ASSERT_LE(received.size(), 50u);
            for (std::size_t i = 0; i < received.size(); ++i) {
                EXPECT_EQ(received[i].method, i % 2 ? "status" : "kernelDir") << i;
                EXPECT_TRUE(received[i].answer.isSuccess()) << i;
                EXPECT_TRUE(received[i].onUiThread) << i;
            }
        });
    }
}

} // namespace

// The host's log, started as the program starts it and written from the platform thread: every
// call that acts is a line, a call that only asks is a line only when its answer changed, and
// "logFiles" names the file.
TEST_F(HostThread, TheLogNamesTheCallsThatActEachTime) {
    // Once per process, as in the program: a repeated run finds it in a folder that is gone.
    if (kes::host::hostLogState().absence != "the host's log was not started")
        GTEST_SKIP() << "the host's log was started earlier in this process";
    ui.run([&] { kes::host::startHostLog(kes::host::systemPlatform()); });
    start();
    const char* const calls[] = {"status", "disconnect", "status", "status", "disconnect", "logFiles"};
    expected = std::size(calls);
    ui.run([&] {
        for (const char* c : calls)
            send(c);
    });
    ASSERT_EQ(allReceived.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    std::vector<Received> got;
    ui.run([&] { got = received; });
    ui.run([&] { messenger.reset(); });

    const kes::host::HostLogState state = kes::host::hostLogState();
    ASSERT_EQ(state.files.size(), 1u) << state.absence;
    const Value::Map* answer = got.back().answer.value.asMap();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->at(0).second, Value(Value::List{Value(state.files[0])}));
    std::ifstream in(state.files[0]);
    int disconnects = 0, statuses = 0;
    for (std::string line; std::getline(in, line);) {
        disconnects += line.find(" host disconnect -> true in ") != std::string::npos;
        statuses += line.find(" host status -> disconnected in ") != std::string::npos;
    }
    EXPECT_EQ(disconnects, 2);
    EXPECT_LE(statuses, 1); // three asked, one answer
}
