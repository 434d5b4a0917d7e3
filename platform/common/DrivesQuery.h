// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a query that may hang (a network share that no longer answers) on a
// worker thread and waits for it a bounded time. One query per slot at a
// time: while one hangs, further calls on that slot fail at once. Queries
// of several slots may run side by side, so that many hung shares cost one
// wait, not one each.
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
struct BoundedTicket final : QueryTicket {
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

// A query under way on a worker. Several can run side by side, each waited
// for until a deadline of the caller's; one given up on, or dropped
// unanswered, retires its worker.
template <class R>
class BoundedQuery {
public:
    // Null when the slot's last query still runs or no thread could start.
    static std::unique_ptr<BoundedQuery> start(const std::shared_ptr<QuerySlot>& slot, std::function<R()> work)
    {
        bool idle = false;
        if (!slot->busy.compare_exchange_strong(idle, true))
            return nullptr;
        auto ticket = std::make_shared<BoundedTicket<R>>();
        ticket->slot = slot;
        ticket->work = std::move(work);
        std::shared_ptr<QueryWorker> worker = postQuery(ticket);
        if (!worker) {
            slot->busy = false;
            return nullptr;
        }
        return std::unique_ptr<BoundedQuery>(new BoundedQuery(std::move(ticket), std::move(worker)));
    }

    ~BoundedQuery()
    {
        if (m_worker && !answered())
            retireQueryWorker(m_worker);
    }
    BoundedQuery(const BoundedQuery&) = delete;
    BoundedQuery& operator=(const BoundedQuery&) = delete;

    bool answered()
    {
        std::lock_guard<std::mutex> lock(m_ticket->m);
        return m_ticket->done;
    }

    // The answer, or nothing when none came by the deadline (or the query
    // failed). Asked once.
    std::optional<R> wait(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock<std::mutex> lock(m_ticket->m);
        if (!m_ticket->cv.wait_until(lock, deadline, [&] { return m_ticket->done; })) {
            lock.unlock();
            retireQueryWorker(m_worker);
            m_worker.reset();
            return std::nullopt;
        }
        m_worker.reset();
        return std::move(m_ticket->result);
    }

private:
    BoundedQuery(std::shared_ptr<BoundedTicket<R>> ticket, std::shared_ptr<QueryWorker> worker)
        : m_ticket(std::move(ticket)), m_worker(std::move(worker))
    {
    }
    std::shared_ptr<BoundedTicket<R>> m_ticket;
    std::shared_ptr<QueryWorker> m_worker;   // null once waited for
};

template <class R>
std::optional<R> runBounded(const std::shared_ptr<QuerySlot>& slot, std::function<R()> work,
                            std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto q = BoundedQuery<R>::start(slot, std::move(work));
    if (!q)
        return std::nullopt;
    return q->wait(deadline);
}

} // namespace platform
