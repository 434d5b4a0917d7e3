// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/common/DrivesQuery.h"

#include "platform/SystemCalls.h"

#include <system_error>
#include <thread>
#include <vector>


namespace platform {

struct QueryWorker {
    std::mutex m;
    std::condition_variable cv;
    std::shared_ptr<QueryTicket> ticket;
    bool retired = false;   // guarded by Pool::m
    std::thread::native_handle_type thread{};
    int cpu = -1;           // the processor it is held to; touched by its poster only
};

namespace {

// More idle workers than this end instead of waiting.
constexpr size_t kKeptIdle = 2;

struct Pool {
    std::mutex m;
    std::vector<std::shared_ptr<QueryWorker>> idle;
};

// Never destroyed: a hung worker may still come back while the process exits.
Pool& pool()
{
    static Pool* p = [] {
        auto* q = new Pool;
        q->idle.reserve(kKeptIdle + 1);
        return q;
    }();
    return *p;
}

void serve(std::shared_ptr<QueryWorker> w)
{
    Pool& p = pool();
    for (;;) {
        std::shared_ptr<QueryTicket> t;
        {
            std::unique_lock<std::mutex> lock(w->m);
            w->cv.wait(lock, [&] {
                if (w->ticket)
                    return true;
                std::lock_guard<std::mutex> g(p.m);
                return w->retired;
            });
            t = std::move(w->ticket);
        }
        if (!t)
            break;
        t->run();
        t->slot->busy = false;   // before done: a caller that sees the result may query again
        bool keep = false;
        {
            // Idle again before the caller wakes, so its next query finds this worker.
            std::lock_guard<std::mutex> g(p.m);
            keep = !w->retired && p.idle.size() < kKeptIdle;
            if (keep)
                p.idle.push_back(w);
            else
                w->retired = true;
        }
        {
            std::lock_guard<std::mutex> lock(t->m);
            t->done = true;
        }
        t->cv.notify_all();
        if (!keep)
            break;
    }
}

} // namespace

std::shared_ptr<QueryWorker> postQuery(std::shared_ptr<QueryTicket> ticket)
{
    Pool& p = pool();
    std::shared_ptr<QueryWorker> w;
    {
        std::lock_guard<std::mutex> g(p.m);
        if (!p.idle.empty()) {
            w = std::move(p.idle.back());
            p.idle.pop_back();
        }
    }
    if (!w) {
        try {
            w = std::make_shared<QueryWorker>();
            std::thread t(serve, w);
            w->thread = t.native_handle();
            t.detach();
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    // Only on a live worker (idle or just started): the caller sleeps while
    // the query runs, so the worker is best kept on the caller's processor.
    port::HoldToCallersProcessor(w->thread, w->cpu);
    {
        std::lock_guard<std::mutex> lock(w->m);
        w->ticket = std::move(ticket);
    }
    w->cv.notify_one();
    return w;
}

void retireQueryWorker(const std::shared_ptr<QueryWorker>& worker)
{
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> g(p.m);
        worker->retired = true;
        // It may have come back just after the caller gave up.
        for (auto it = p.idle.begin(); it != p.idle.end(); ++it) {
            if (*it == worker) {
                p.idle.erase(it);
                break;
            }
        }
    }
    { std::lock_guard<std::mutex> lock(worker->m); }
    worker->cv.notify_all();
}

} // namespace platform
