#pragma once
// Runs a query that may hang (a network share that no longer answers) on its
// own thread and waits for it a bounded time. One query per slot at a time:
// while one hangs, further calls on that slot fail at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace platform {

struct QuerySlot {
    std::atomic<bool> busy{false};
};

template <class R>
std::optional<R> runBounded(const std::shared_ptr<QuerySlot>& slot, std::function<R()> work,
                            std::chrono::milliseconds timeout)
{
    bool idle = false;
    if (!slot->busy.compare_exchange_strong(idle, true))
        return std::nullopt;

    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        std::optional<R> result;
        bool done = false;
    };
    auto shared = std::make_shared<Shared>();
    try {
        // The thread owns what it touches, so the caller may go away while it hangs.
        std::thread([slot, shared, work = std::move(work)] {
            std::optional<R> r;
            try {
                r = work();
            } catch (...) {
            }
            slot->busy = false;   // before done: a caller that sees the result may query again
            {
                std::lock_guard<std::mutex> lock(shared->m);
                shared->result = std::move(r);
                shared->done = true;
            }
            shared->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        slot->busy = false;
        return std::nullopt;
    }
    std::unique_lock<std::mutex> lock(shared->m);
    if (!shared->cv.wait_for(lock, timeout, [&] { return shared->done; }))
        return std::nullopt;
    return std::move(shared->result);
}

} // namespace platform
