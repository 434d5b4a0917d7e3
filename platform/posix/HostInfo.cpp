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

struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QString address;
};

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

// getaddrinfo has no time-out of its own: it runs on a thread of its own,
// which the caller leaves behind when it takes too long. The thread owns a
// share of the state and the name, so it can finish at any time.
QString resolve(const QString& hostName, int timeoutMs)
{
    auto state = std::make_shared<Lookup>();
    const QByteArray name = hostName.toUtf8();
    try {
        std::thread([state, name] {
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
            std::lock_guard lock(state->mutex);
            state->address = found;
            state->finished = true;
            state->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return {};
    }
    std::unique_lock lock(state->mutex);
    state->done.wait_for(lock, std::chrono::milliseconds(qMax(0, timeoutMs)), [&] { return state->finished; });
    return state->address;
}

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
        const QString resolved = resolve(hostName, timeoutMs);
        if (!resolved.isEmpty())
            return resolved;
    }
    return interfaceAddress();
}

} // namespace platform
