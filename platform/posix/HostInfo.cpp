// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HostInfo.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// All of 127.0.0.0/8, where Debian puts the host name.
bool isLoopback(const sockaddr_in& a)
{
    return (ntohl(a.sin_addr.s_addr) >> 24) == 127;
}

QString dotted(const sockaddr_in& a)
{
    char text[INET_ADDRSTRLEN] = {};
    return ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text) ? QString::fromLatin1(text) : QString();
}

QString firstAddress(const QByteArray& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    QString found;
    if (::getaddrinfo(name.constData(), nullptr, &hints, &list) == 0) {
        for (addrinfo* ai = list; ai; ai = ai->ai_next) {
            if (ai->ai_family != AF_INET || !ai->ai_addr)
                continue;
            const auto* a = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
            if (!isLoopback(*a)) {
                found = dotted(*a);
                break;
            }
        }
        ::freeaddrinfo(list);
    }
    return found;
}

// getaddrinfo has no time-out of its own: lookups run on one kept worker,
// and the caller waits for the answer at most the time it gives. A lookup
// that hangs holds the worker; the next one waits behind it, and of those
// waiting only the newest is kept, so a stuck resolver costs one thread
// whatever the number of lookups.
class Resolver
{
public:
    // Never destroyed: at exit the worker may still be inside getaddrinfo.
    static Resolver& instance()
    {
        static Resolver* const resolver = new Resolver;
        return *resolver;
    }

    QString resolve(const QByteArray& name, int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        if (!m_started) {
            try {
                std::thread([this] { run(); }).detach();
            } catch (const std::system_error&) {
                return {};
            }
            m_started = true;
        }
        const auto job = std::make_shared<Job>();
        job->name = name;
        m_waiting = job;
        m_wake.notify_one();
        m_done.wait_for(lock, std::chrono::milliseconds(qMax(0, timeoutMs)), [&] { return job->finished; });
        return job->address;
    }

private:
    struct Job {
        QByteArray name;
        bool finished = false;
        QString address;
    };

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_waiting != nullptr; });
            const std::shared_ptr<Job> job = std::move(m_waiting);
            m_waiting.reset();
            lock.unlock();
            const QString found = firstAddress(job->name);
            lock.lock();
            job->address = found;
            job->finished = true;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::shared_ptr<Job> m_waiting;
    bool m_started = false;
};

QString interfaceAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    QString found;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (!isLoopback(*a)) {
            found = dotted(*a);
            break;
        }
    }
    ::freeifaddrs(list);
    return found;
}

} // namespace

QString HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

QString HostIPv4(const QString& hostName, int timeoutMs)
{
    if (!hostName.isEmpty()) {
        const QString resolved = Resolver::instance().resolve(hostName.toUtf8(), timeoutMs);
        if (!resolved.isEmpty())
            return resolved;
    }
    return interfaceAddress();
}

} // namespace platform
