// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a query that may hang (a network share that no longer answers) on a
// worker thread and waits for it a bounded time. One query per slot at a
// time: while one hangs, further calls on that slot fail at once.
//
// Workers are kept between queries: one serves every query in turn, and a
// worker whose query overran stays with it and ends when it returns; the
// next query gets another worker.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

struct QuerySlot {
    std::atomic<bool> busy{false};
};

// One query handed to a worker. The worker holds it while it runs, so the
// caller may give up and go away.
struct QueryTicket {
    virtual ~QueryTicket() = default;
    virtual void run() noexcept = 0;
    std::shared_ptr<QuerySlot> slot;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
};

struct QueryWorker;

// Hands the ticket to an idle worker, starting one if none is idle; null
// when no thread could be started.
std::shared_ptr<QueryWorker> postQuery(std::shared_ptr<QueryTicket> ticket);
// The worker's query overran: it ends once the query returns.
void retireQueryWorker(const std::shared_ptr<QueryWorker>& worker);

template <class R>
std::optional<R> runBounded(const std::shared_ptr<QuerySlot>& slot, std::function<R()> work,
                            std::chrono::milliseconds timeout)
{
    bool idle = false;
    if (!slot->busy.compare_exchange_strong(idle, true))
        return std::nullopt;

    struct Ticket final : QueryTicket {
        std::function<R()> work;
        std::optional<R> result;
        void run() noexcept override
        {
            try {
                result = work();
            } catch (...) {
            }
        }
    };
    auto ticket = std::make_shared<Ticket>();
    ticket->slot = slot;
    ticket->work = std::move(work);
    const std::shared_ptr<QueryWorker> worker = postQuery(ticket);
    if (!worker) {
        slot->busy = false;
        return std::nullopt;
    }
    std::unique_lock<std::mutex> lock(ticket->m);
    if (!ticket->cv.wait_for(lock, timeout, [&] { return ticket->done; })) {
        lock.unlock();
        retireQueryWorker(worker);
        return std::nullopt;
    }
    return std::move(ticket->result);
}

} // namespace platform
