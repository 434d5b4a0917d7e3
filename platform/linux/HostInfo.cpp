#include "platform/HostInfo.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace platform {

namespace {

struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QString address;
};

bool isLoopback(const QHostAddress& a)
{
    return a.isLoopback();   // all of 127.0.0.0/8, where Debian puts the host name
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
                    if (ai->ai_family != AF_INET)
                        continue;
                    const QHostAddress a(ai->ai_addr);
                    if (!isLoopback(a)) {
                        found = a.toString();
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
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& itf : interfaces) {
        const auto flags = itf.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = itf.addressEntries();
        for (const QNetworkAddressEntry& e : entries) {
            const QHostAddress a = e.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !isLoopback(a))
                return a.toString();
        }
    }
    return {};
}

} // namespace

QString HostName()
{
    return QHostInfo::localHostName();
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
