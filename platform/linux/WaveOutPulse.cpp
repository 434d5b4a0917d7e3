// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/WaveOutPulse.h"

#include "platform/linux/DynLib.h"
#include "platform/linux/SoundWatch.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <sys/time.h>

namespace platform {

namespace {

// libpulse, opened the first time a volume row asks while a server is
// announced, and kept from then on.
struct Pulse {
    DynLib lib{"libpulse.so.0"};
    bool ready = false;
#define DORVANE_PA_FN(name) decltype(&::name) name = nullptr
    DORVANE_PA_FN(pa_threaded_mainloop_new);
    DORVANE_PA_FN(pa_threaded_mainloop_free);
    DORVANE_PA_FN(pa_threaded_mainloop_start);
    DORVANE_PA_FN(pa_threaded_mainloop_stop);
    DORVANE_PA_FN(pa_threaded_mainloop_lock);
    DORVANE_PA_FN(pa_threaded_mainloop_unlock);
    DORVANE_PA_FN(pa_threaded_mainloop_get_api);
    DORVANE_PA_FN(pa_context_new);
    DORVANE_PA_FN(pa_context_unref);
    DORVANE_PA_FN(pa_context_connect);
    DORVANE_PA_FN(pa_context_disconnect);
    DORVANE_PA_FN(pa_context_get_state);
    DORVANE_PA_FN(pa_context_set_state_callback);
    DORVANE_PA_FN(pa_context_set_subscribe_callback);
    DORVANE_PA_FN(pa_context_subscribe);
    DORVANE_PA_FN(pa_context_get_server_info);
    DORVANE_PA_FN(pa_context_get_sink_info_by_name);
    DORVANE_PA_FN(pa_context_get_sink_info_list);
    DORVANE_PA_FN(pa_context_set_sink_volume_by_index);
    DORVANE_PA_FN(pa_operation_unref);
#undef DORVANE_PA_FN

    bool load()
    {
        if (ready)
            return true;
        if (!lib.open())
            return false;
#define DORVANE_PA_GET(name) ok = ((name = DORVANE_DYNSYM(lib, name)) != nullptr) && ok
        bool ok = true;
        DORVANE_PA_GET(pa_threaded_mainloop_new);
        DORVANE_PA_GET(pa_threaded_mainloop_free);
        DORVANE_PA_GET(pa_threaded_mainloop_start);
        DORVANE_PA_GET(pa_threaded_mainloop_stop);
        DORVANE_PA_GET(pa_threaded_mainloop_lock);
        DORVANE_PA_GET(pa_threaded_mainloop_unlock);
        DORVANE_PA_GET(pa_threaded_mainloop_get_api);
        DORVANE_PA_GET(pa_context_new);
        DORVANE_PA_GET(pa_context_unref);
        DORVANE_PA_GET(pa_context_connect);
        DORVANE_PA_GET(pa_context_disconnect);
        DORVANE_PA_GET(pa_context_get_state);
        DORVANE_PA_GET(pa_context_set_state_callback);
        DORVANE_PA_GET(pa_context_set_subscribe_callback);
        DORVANE_PA_GET(pa_context_subscribe);
        DORVANE_PA_GET(pa_context_get_server_info);
        DORVANE_PA_GET(pa_context_get_sink_info_by_name);
        DORVANE_PA_GET(pa_context_get_sink_info_list);
        DORVANE_PA_GET(pa_context_set_sink_volume_by_index);
        DORVANE_PA_GET(pa_operation_unref);
#undef DORVANE_PA_GET
        ready = ok;
        return ok;
    }
};

Pulse& pulse()
{
    static Pulse* p = new Pulse;
    return *p;
}

long long nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// How long the first read waits for the server's first answer; later reads
// never wait.
constexpr auto FirstAnswer = std::chrono::milliseconds(300);
// Reconnection: soon after one of the server's places changed (its socket
// may be there a moment before it listens), else now and then for a network
// server or a socket left behind.
constexpr int RetrySoonMs = 250;
constexpr int RetryLaterMs = 2000;
// Connected but no default output known yet: asked again now and then, in
// case the event that would say it came before the server could answer.
constexpr int RequeryMs = 1000;
// The default named by the server is missing while it has outputs for this
// long: the connection's view is taken to be stale and a new one is made.
// PipeWire's pulse server (0.3.65) was seen, after it restarted, to go on
// naming a missing default to a client connected early while it told new
// clients the right one.
constexpr int StaleMs = 1000;
constexpr int RetryNoWatchMs = 1000;
constexpr long long NewsLastsMs = 3000;

struct Channels {
    quint32 left = 0, right = 0;
};

Channels readChannels(const pa_cvolume& v, const pa_channel_map& map)
{
    Channels c;
    bool left = false, right = false;
    pa_volume_t loudest = 0;
    for (unsigned i = 0; i < v.channels && i < PA_CHANNELS_MAX; ++i) {
        loudest = std::max(loudest, v.values[i]);
        if (i < map.channels && map.map[i] == PA_CHANNEL_POSITION_FRONT_LEFT && !left) {
            c.left = v.values[i];
            left = true;
        } else if (i < map.channels && map.map[i] == PA_CHANNEL_POSITION_FRONT_RIGHT && !right) {
            c.right = v.values[i];
            right = true;
        }
    }
    // A mono output, or one without front channels, reads its loudest.
    if (!left)
        c.left = right ? c.right : loudest;
    if (!right)
        c.right = left ? c.left : loudest;
    return c;
}

quint32 levelOf(const pa_cvolume& v, const pa_channel_map& map)
{
    const Channels c = readChannels(v, map);
    return pulseToLevel(c.left) | pulseToLevel(c.right) << 16;
}

class PulseWaveOut final : public WaveOut {
public:
    explicit PulseWaveOut(Pulse& pa) : m_pa(pa), m_watch(SoundPlaces::fromEnvironment()) {}

    ~PulseWaveOut() override
    {
        if (!m_loop)
            return;
        m_pa.pa_threaded_mainloop_stop(m_loop);
        dropContext();
        if (m_retry)
            m_api->time_free(m_retry);
        if (m_requery)
            m_api->time_free(m_requery);
        if (m_watchIo)
            m_api->io_free(m_watchIo);
        m_pa.pa_threaded_mainloop_free(m_loop);
    }

    bool start()
    {
        m_loop = m_pa.pa_threaded_mainloop_new();
        if (!m_loop)
            return false;
        m_api = m_pa.pa_threaded_mainloop_get_api(m_loop);
        m_watch.changed();   // starts watching; the first call only says "try"
        if (m_watch.descriptor() >= 0)
            m_watchIo = m_api->io_new(m_api, m_watch.descriptor(), PA_IO_EVENT_INPUT, onWatch, this);
        connect();
        return m_pa.pa_threaded_mainloop_start(m_loop) >= 0;
    }

    bool GetVolume(quint32* level) override
    {
        if (!level)
            return false;
        std::unique_lock lock(m_mutex);
        firstAnswer(lock);
        if (!m_known)
            return false;
        *level = m_level;
        return true;
    }

    bool SetVolume(quint32 level) override
    {
        uint32_t sink = PA_INVALID_INDEX;
        pa_channel_map map{};
        {
            std::unique_lock lock(m_mutex);
            firstAnswer(lock);
            if (!m_known)
                return false;
            sink = m_sink;
            map = m_map;
        }
        const pa_volume_t left = levelToPulse(level & 0xFFFF);
        const pa_volume_t right = levelToPulse(level >> 16);
        pa_cvolume v{};
        v.channels = map.channels;
        for (unsigned i = 0; i < map.channels && i < PA_CHANNELS_MAX; ++i) {
            // Other channels (rear, centre...) follow the louder side.
            const pa_channel_position_t pos = map.map[i];
            v.values[i] = map.channels == 1 ? std::max(left, right)
                          : pos == PA_CHANNEL_POSITION_FRONT_LEFT  ? left
                          : pos == PA_CHANNEL_POSITION_FRONT_RIGHT ? right
                                                                   : std::max(left, right);
        }
        // Only queued here: the loop thread holds its lock just while it
        // dispatches, never while it waits for the server.
        bool queued = false;
        m_pa.pa_threaded_mainloop_lock(m_loop);
        if (m_ctx && m_pa.pa_context_get_state(m_ctx) == PA_CONTEXT_READY) {
            if (pa_operation* op = m_pa.pa_context_set_sink_volume_by_index(m_ctx, sink, &v, nullptr, nullptr)) {
                m_pa.pa_operation_unref(op);
                queued = true;
            }
        }
        m_pa.pa_threaded_mainloop_unlock(m_loop);
        if (queued) {
            // Read back as the server will report it, so that the next pass
            // does not show the old level while the change travels.
            const std::lock_guard lock(m_mutex);
            if (m_known && m_sink == sink)
                m_level = levelOf(v, map);
        }
        return queued;
    }

private:
    void firstAnswer(std::unique_lock<std::mutex>& lock)
    {
        if (!m_settled)
            m_changed.wait_for(lock, FirstAnswer, [this] { return m_settled; });
        m_settled = true;
    }

    // Everything below runs on the loop thread, with its lock held.

    void connect()
    {
        m_missSince = -1;
        m_ctx = m_pa.pa_context_new(m_api, "Dorvane");
        if (!m_ctx) {
            retry(RetryLaterMs);
            return;
        }
        m_pa.pa_context_set_state_callback(m_ctx, onState, this);
        m_pa.pa_context_set_subscribe_callback(m_ctx, onEvent, this);
        // No autospawn: a server the desktop does not run is not started here.
        if (m_pa.pa_context_connect(m_ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            lost();
    }

    void dropContext()
    {
        if (!m_ctx)
            return;
        m_pa.pa_context_set_state_callback(m_ctx, nullptr, nullptr);
        m_pa.pa_context_set_subscribe_callback(m_ctx, nullptr, nullptr);
        m_pa.pa_context_disconnect(m_ctx);
        m_pa.pa_context_unref(m_ctx);
        m_ctx = nullptr;
    }

    void publish(bool known, uint32_t sink = PA_INVALID_INDEX, const pa_cvolume* v = nullptr, const pa_channel_map* map = nullptr)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_known = known;
            if (known) {
                m_sink = sink;
                m_map = *map;
                m_level = levelOf(*v, *map);
            }
            m_settled = true;
        }
        m_changed.notify_all();
    }

    void lost()
    {
        publish(false);
        const bool news = nowMs() - m_newsAt < NewsLastsMs;
        retry(m_watchIo ? (news ? RetrySoonMs : RetryLaterMs) : RetryNoWatchMs);
    }

    // Arms a one-shot timer of the loop, made at its first use.
    void arm(pa_time_event*& event, int ms, pa_time_event_cb_t callback)
    {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        const long long us = tv.tv_usec + ms * 1000LL;
        tv.tv_sec += time_t(us / 1000000);
        tv.tv_usec = suseconds_t(us % 1000000);
        if (event)
            m_api->time_restart(event, &tv);
        else
            event = m_api->time_new(m_api, &tv, callback, this);
    }

    void retry(int ms)
    {
        arm(m_retry, ms, onRetry);
        m_retryPending = true;
    }

    void requeryLater() { arm(m_requery, RequeryMs, onRequery); }

    static void onRequery(pa_mainloop_api*, pa_time_event*, const timeval*, void* self)
    {
        auto* me = static_cast<PulseWaveOut*>(self);
        if (me->m_ctx && me->m_pa.pa_context_get_state(me->m_ctx) == PA_CONTEXT_READY)
            me->refresh();
    }

    void refresh()
    {
        if (pa_operation* op = m_pa.pa_context_get_server_info(m_ctx, onServer, this))
            m_pa.pa_operation_unref(op);
    }

    static void onState(pa_context* c, void* self)
    {
        auto* me = static_cast<PulseWaveOut*>(self);
        switch (me->m_pa.pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            if (pa_operation* op = me->m_pa.pa_context_subscribe(
                    c, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER), nullptr, nullptr))
                me->m_pa.pa_operation_unref(op);
            me->refresh();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            me->lost();
            break;
        default:
            break;
        }
    }

    // A new default, a sink added or removed, a volume changed: the
    // default output and its level are asked again.
    static void onEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* self)
    {
        static_cast<PulseWaveOut*>(self)->refresh();
    }

    static void onServer(pa_context* c, const pa_server_info* info, void* self)
    {
        auto* me = static_cast<PulseWaveOut*>(self);
        const char* name = info ? info->default_sink_name : nullptr;
        if (!name || !*name) {
            me->publish(false);   // no output yet: a sink that appears sends an event
            me->requeryLater();
            return;
        }
        if (pa_operation* op = me->m_pa.pa_context_get_sink_info_by_name(c, name, onSink, self))
            me->m_pa.pa_operation_unref(op);
    }

    static void onSink(pa_context* c, const pa_sink_info* info, int eol, void* self)
    {
        auto* me = static_cast<PulseWaveOut*>(self);
        if (eol < 0) {
            me->publish(false);   // the named default is not there (yet)
            me->m_outputs = false;
            if (pa_operation* op = me->m_pa.pa_context_get_sink_info_list(c, onSinkList, self))
                me->m_pa.pa_operation_unref(op);
            else
                me->requeryLater();
        } else if (info) {
            me->m_missSince = -1;
            me->publish(true, info->index, &info->volume, &info->channel_map);
        }
    }

    // After the named default was missing: whether the server has outputs.
    static void onSinkList(pa_context*, const pa_sink_info* info, int eol, void* self)
    {
        auto* me = static_cast<PulseWaveOut*>(self);
        if (!eol) {
            me->m_outputs = me->m_outputs || info;
            return;
        }
        const long long now = nowMs();
        if (!me->m_outputs)
            me->m_missSince = -1;   // nothing to show yet: a sink that appears sends an event
        else if (me->m_missSince < 0)
            me->m_missSince = now;
        else if (now - me->m_missSince >= StaleMs) {
            me->retry(0);
            return;
        }
        me->requeryLater();
    }

    static void onRetry(pa_mainloop_api*, pa_time_event*, const timeval*, void* self)
    {
        auto* me = static_cast<PulseWaveOut*>(self);
        me->m_retryPending = false;
        me->dropContext();
        me->connect();
    }

    // The socket or its folder changed: try again at once when not connected.
    static void onWatch(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self)
    {
        auto* me = static_cast<PulseWaveOut*>(self);
        if (!me->m_watch.changed())
            return;
        me->m_newsAt = nowMs();
        if (me->m_retryPending)
            me->retry(0);
    }

    Pulse& m_pa;
    SoundWatch m_watch;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_mainloop_api* m_api = nullptr;
    pa_context* m_ctx = nullptr;
    pa_time_event* m_retry = nullptr;
    pa_time_event* m_requery = nullptr;
    pa_io_event* m_watchIo = nullptr;
    bool m_retryPending = false;
    long long m_newsAt = -NewsLastsMs;
    long long m_missSince = -1;   // since when the named default is missing while outputs exist
    bool m_outputs = false;       // a sink was listed

    // What the loop thread last learnt, read by the callers.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_settled = false;   // a first answer came, or the first read gave up waiting
    bool m_known = false;
    uint32_t m_sink = PA_INVALID_INDEX;
    pa_channel_map m_map{};
    quint32 m_level = 0;
};

} // namespace

quint32 pulseToLevel(quint32 volume)
{
    const unsigned long long scaled = static_cast<unsigned long long>(volume) * 65535 / PA_VOLUME_NORM;
    return quint32(std::min<unsigned long long>(scaled, 65535));
}

quint32 levelToPulse(quint32 level)
{
    level = std::min<quint32>(level, 65535);
    return quint32((static_cast<unsigned long long>(level) * PA_VOLUME_NORM + 65534) / 65535);
}

std::unique_ptr<WaveOut> makePulseWaveOut()
{
    Pulse& pa = pulse();
    if (!pa.load())
        return nullptr;
    auto out = std::make_unique<PulseWaveOut>(pa);
    if (!out->start())
        return nullptr;
    return out;
}

} // namespace platform
