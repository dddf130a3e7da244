#pragma once
// Runs every handler on one dedicated platform thread, one call at a time in arrival order,
// and hands each reply back through a poster to the caller's thread.
#include "channel/binary_messenger.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace kes {

// Moves a piece of work to the thread that should run it (the UI thread for replies).
using PosterFn = std::function<void(std::function<void()>)>;

class InProcessMessenger final : public BinaryMessenger {
  public:
    struct ThreadHooks {
        std::function<void()> onStart; // e.g. COM apartment initialisation on Windows
        std::function<void()> onStop;
    };

    explicit InProcessMessenger(PosterFn poster, ThreadHooks hooks = {});
    ~InProcessMessenger() override; // finishes the call in progress, drops the rest unanswered

    void send(const std::string& channel, Bytes message, ReplyFn onReply) override;
    void setHandler(const std::string& channel, HandlerFn handler) override;

  private:
    struct Job {
        std::string channel;
        Bytes message;
        ReplyFn onReply;
    };
    void run(ThreadHooks hooks);

    PosterFn poster_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<Job> queue_;
    std::map<std::string, HandlerFn> handlers_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kes
