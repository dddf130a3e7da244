// Wakes and network changes on their way to the library: the debounce that turns a burst into
// one change, the event on the wire, and the host's sender between a watch and the messenger.
#include "channel/envelope.h"
#include "channel/vpn_contract.h"
#include "host/core/change_debounce.h"
#include "host/core/system_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;
using kes::host::ChangeDebounce;
using kes::host::SystemEvent;
using kes::vpn::SystemChange;

namespace {

constexpr auto kQuiet = 2000ms;
constexpr auto kLongest = 10000ms;

TEST(ChangeDebounce, TellsOneChangePerBurst) {
    struct Step {
        int atMs;
        SystemEvent event;
    };
    const struct {
        const char* name;
        std::vector<Step> events;
        int dueMs; // when the change is told
        SystemEvent told;
    } cases[] = {
        {"one change", {{0, SystemEvent::NetworkChanged}}, 2000, SystemEvent::NetworkChanged},
        {"a burst waits for quiet",
         {{0, SystemEvent::NetworkChanged},
          {500, SystemEvent::NetworkChanged},
          {1900, SystemEvent::NetworkChanged}},
         3900,
         SystemEvent::NetworkChanged},
        {"a wake outweighs the network",
         {{0, SystemEvent::NetworkChanged}, {100, SystemEvent::Resumed}, {300, SystemEvent::NetworkChanged}},
         2300,
         SystemEvent::Resumed},
        {"a network that never settles is told at the longest",
         {{0, SystemEvent::NetworkChanged},
          {1500, SystemEvent::NetworkChanged},
          {3000, SystemEvent::NetworkChanged},
          {4500, SystemEvent::NetworkChanged},
          {6000, SystemEvent::NetworkChanged},
          {7500, SystemEvent::NetworkChanged},
          {9000, SystemEvent::NetworkChanged}},
         10000,
         SystemEvent::NetworkChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeDebounce d(kQuiet, kLongest);
        const ChangeDebounce::Clock::time_point t0{};
        EXPECT_EQ(d.due(), std::nullopt);
        for (const Step& s : c.events)
            d.note(s.event, t0 + std::chrono::milliseconds(s.atMs));
        ASSERT_EQ(d.due(), t0 + std::chrono::milliseconds(c.dueMs));
        EXPECT_EQ(d.take(t0 + std::chrono::milliseconds(c.dueMs - 1)), std::nullopt);
        EXPECT_EQ(d.take(t0 + std::chrono::milliseconds(c.dueMs)), c.told);
        // told once: nothing is pending until the next change
        EXPECT_EQ(d.due(), std::nullopt);
        EXPECT_EQ(d.take(t0 + 1h), std::nullopt);
        d.note(SystemEvent::NetworkChanged, t0 + 1h);
        EXPECT_EQ(d.take(t0 + 1h + kQuiet), SystemEvent::NetworkChanged);
    }
}

TEST(SystemChangedEvent, RoundTripsAndRefusesOthers) {
    for (SystemChange c : {SystemChange::Resumed, SystemChange::NetworkChanged})
        EXPECT_EQ(kes::vpn::decodeSystemChanged(kes::vpn::encodeSystemChanged(c)), c);
    const kes::Bytes unknownReason =
        kes::encodeCall({"systemChanged", kes::mapOf({{"reason", kes::Value(std::string("docked"))}})});
    const kes::Bytes noReason = kes::encodeCall({"systemChanged", kes::Value()});
    const kes::Bytes otherEvent =
        kes::encodeCall({"somethingElse", kes::mapOf({{"reason", kes::Value(std::string("resumed"))}})});
    for (const kes::Bytes& b : {unknownReason, noReason, otherEvent, kes::Bytes{}, kes::Bytes{0xff}})
        EXPECT_EQ(kes::vpn::decodeSystemChanged(b), std::nullopt);
}

// Keeps what is sent, and lets a test wait for it.
class RecordingMessenger final : public kes::BinaryMessenger {
  public:
    void send(const std::string& channel, kes::Bytes message, kes::ReplyFn) override {
        {
            std::lock_guard lock(mu_);
            sent_.push_back({channel, std::move(message)});
        }
        cv_.notify_all();
    }
    void setHandler(const std::string&, kes::HandlerFn) override {}

    // Waits (bounded: the spells are scaled to milliseconds here) until `n` have been sent.
    std::vector<std::pair<std::string, kes::Bytes>> waitFor(std::size_t n, std::chrono::milliseconds limit) {
        std::unique_lock lock(mu_);
        cv_.wait_for(lock, limit, [&] { return sent_.size() >= n; });
        return sent_;
    }

  private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::pair<std::string, kes::Bytes>> sent_;
};

// A watch whose events the test makes.
struct FakeWatch final : kes::host::SystemWatch {};

class SystemEventsTest : public ::testing::Test {
  protected:
    RecordingMessenger messenger;
    std::function<void(SystemEvent)> fire;

    kes::host::WatchFactory factory() {
        return [this](std::function<void(SystemEvent)> onEvent) {
            fire = std::move(onEvent);
            return std::make_unique<FakeWatch>();
        };
    }
};

TEST_F(SystemEventsTest, ABurstReachesTheLibraryOnceOnTheEventChannel) {
    const auto spells = kes::host::SystemEvents::defaultSpells();
    // the product's spells through the project's clock (this suite runs them at 1%)
    ASSERT_LE(spells.quiet, 200ms);
    kes::host::SystemEvents events(messenger, factory());
    ASSERT_TRUE(events.watching());
    for (int i = 0; i < 5; ++i)
        fire(SystemEvent::NetworkChanged);
    fire(SystemEvent::Resumed);
    auto sent = messenger.waitFor(1, 100 * spells.longest);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, kes::vpn::kEventChannel);
    EXPECT_EQ(kes::vpn::decodeSystemChanged(sent[0].second), SystemChange::Resumed);
    // quiet afterwards: nothing more, until the next change
    sent = messenger.waitFor(2, 3 * spells.longest);
    EXPECT_EQ(sent.size(), 1u);
    fire(SystemEvent::NetworkChanged);
    sent = messenger.waitFor(2, 100 * spells.longest);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(kes::vpn::decodeSystemChanged(sent[1].second), SystemChange::NetworkChanged);
}

TEST_F(SystemEventsTest, EndingWithAChangePendingSendsNothing) {
    {
        kes::host::SystemEvents events(messenger, factory(),
                                       {std::chrono::milliseconds(1h), std::chrono::milliseconds(2h)});
        fire(SystemEvent::NetworkChanged);
    }
    EXPECT_TRUE(messenger.waitFor(1, 0ms).empty());
}

TEST_F(SystemEventsTest, NoWatchSendsNothing) {
    kes::host::SystemEvents events(messenger, [](std::function<void(SystemEvent)>) {
        return std::unique_ptr<kes::host::SystemWatch>();
    });
    EXPECT_FALSE(events.watching());
}

} // namespace
