#include "channel/in_process_messenger.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using kes::Bytes;

namespace {
// Collects replies posted "to the caller's thread" into a queue the test drains.
struct Inbox {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::function<void()>> work;
    kes::PosterFn poster() {
        return [this](std::function<void()> w) {
            std::lock_guard l(mu);
            work.push_back(std::move(w));
            cv.notify_all();
        };
    }
    void drain(std::size_t count) {
        std::unique_lock l(mu);
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return work.size() >= count; }));
        auto w = std::move(work);
        work.clear();
        l.unlock();
        for (auto& f : w)
            f();
    }
};
} // namespace

TEST(InProcessMessenger, RunsHandlerOffCallerThreadInOrder) {
    Inbox inbox;
    kes::InProcessMessenger m(inbox.poster());
    std::thread::id handlerThread;
    std::vector<int> seen;
    m.setHandler("kestrel/vpn", [&](const Bytes& msg, kes::ReplyFn reply) {
        handlerThread = std::this_thread::get_id();
        seen.push_back(msg.at(0));
        reply(Bytes{msg.at(0), 42});
    });
    std::vector<Bytes> replies;
    for (std::uint8_t i = 0; i < 20; ++i)
        m.send("kestrel/vpn", Bytes{i}, [&](Bytes r) { replies.push_back(std::move(r)); });
    inbox.drain(20);
    ASSERT_EQ(replies.size(), 20u);
    for (std::uint8_t i = 0; i < 20; ++i) {
        EXPECT_EQ(seen[i], i);
        EXPECT_EQ(replies[i], (Bytes{i, 42}));
    }
    EXPECT_NE(handlerThread, std::this_thread::get_id());
}

TEST(InProcessMessenger, AnswersNotImplementedWithoutHandlerOrAnswer) {
    Inbox inbox;
    kes::InProcessMessenger m(inbox.poster());
    m.setHandler("silent", [](const Bytes&, kes::ReplyFn) {});
    m.setHandler("twice", [](const Bytes&, kes::ReplyFn reply) {
        reply(Bytes{1});
        reply(Bytes{2});
    });
    m.setHandler("throws", [](const Bytes&, kes::ReplyFn) { throw std::runtime_error("boom"); });
    std::vector<Bytes> replies;
    auto keep = [&](Bytes r) { replies.push_back(std::move(r)); };
    m.send("nobody", Bytes{1}, keep);
    m.send("silent", Bytes{1}, keep);
    m.send("twice", Bytes{1}, keep);
    m.send("throws", Bytes{1}, keep);
    inbox.drain(4);
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_TRUE(replies[0].empty());
    EXPECT_TRUE(replies[1].empty());
    EXPECT_EQ(replies[2], Bytes{1});
    EXPECT_TRUE(replies[3].empty());
}

TEST(InProcessMessenger, ThreadHooksRunOnPlatformThread) {
    Inbox inbox;
    std::thread::id started, handled;
    bool stopped = false;
    {
        kes::InProcessMessenger m(inbox.poster(),
                                  {[&] { started = std::this_thread::get_id(); }, [&] { stopped = true; }});
        m.setHandler("c", [&](const Bytes&, kes::ReplyFn r) {
            handled = std::this_thread::get_id();
            r({});
        });
        m.send("c", {}, [](Bytes) {});
        inbox.drain(1);
    }
    EXPECT_EQ(started, handled);
    EXPECT_TRUE(stopped);
}
