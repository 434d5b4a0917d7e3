// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A timer with an Enabled flag and an Interval that may be 0 (no ticks),
// kept apart so that either can change without losing the other.
#include <QTimer>
#include <functional>
#include <limits>

class TTimer : public QObject {
public:
    explicit TTimer(QObject* owner, unsigned interval, bool enabled)
        : QObject(owner), m_interval(interval), m_enabled(enabled)
    {
        m_timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { if (OnTimer) OnTimer(); });
        apply();
    }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on) { if (on != m_enabled) { m_enabled = on; apply(); } }
    unsigned Interval() const { return m_interval; }
    void SetInterval(unsigned ms) { if (ms != m_interval) { m_interval = ms; apply(); } }
    bool Running() const { return m_timer.isActive(); }
    std::function<void()> OnTimer;

private:
    void apply()
    {
        m_timer.stop();
        if (m_enabled && m_interval > 0) {
            const unsigned cap = unsigned(std::numeric_limits<int>::max());
            m_timer.start(int(m_interval > cap ? cap : m_interval));
        }
    }
    QTimer m_timer;
    unsigned m_interval;
    bool m_enabled;
};
