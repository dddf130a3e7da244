#include "channel/in_process_messenger.h"

#include <atomic>
#include <memory>

namespace kes {

InProcessMessenger::InProcessMessenger(PosterFn poster, ThreadHooks hooks)
    : poster_(std::move(poster)), thread_([this, h = std::move(hooks)]() mutable { run(std::move(h)); }) {}

InProcessMessenger::~InProcessMessenger() {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void InProcessMessenger::send(const std::string& channel, Bytes message, ReplyFn onReply) {
    {
        std::lock_guard lock(mu_);
        if (stopping_)
            return;
        queue_.push_back({channel, std::move(message), std::move(onReply)});
    }
    cv_.notify_one();
}

void InProcessMessenger::setHandler(const std::string& channel, HandlerFn handler) {
    std::lock_guard lock(mu_);
    if (handler)
        handlers_[channel] = std::move(handler);
    else
        handlers_.erase(channel);
}

void InProcessMessenger::run(ThreadHooks hooks) {
    if (hooks.onStart)
        hooks.onStart();
    for (;;) {
        Job job;
        HandlerFn handler;
        {
            std::unique_lock lock(mu_);
            cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                break;
            job = std::move(queue_.front());
            queue_.pop_front();
            auto it = handlers_.find(job.channel);
            if (it != handlers_.end())
                handler = it->second;
        }
        // Exactly one reply per call, whatever the handler does. The reply callback moves on to
        // the caller's thread with the answer, so its captures are released there, not here.
        struct Slot {
            std::atomic<bool> answered{false};
            ReplyFn onReply;
        };
        auto slot = std::make_shared<Slot>();
        slot->onReply = std::move(job.onReply);
        auto post = [this, slot](Bytes reply) {
            if (slot->answered.exchange(true))
                return;
            ReplyFn onReply = std::move(slot->onReply);
            if (onReply)
                poster_([onReply = std::move(onReply), r = std::move(reply)]() mutable {
                    onReply(std::move(r));
                });
        };
        if (handler) {
            try {
                handler(job.message, post);
            } catch (...) {
            }
        }
        post(Bytes{});
    }
    if (hooks.onStop)
        hooks.onStop();
}

} // namespace kes
