// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/StatusPass.h"
#include "measure/CpuUsage.h"
#include "measure/GaugeKinds.h"

#include <QStringView>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

class SamplerSource : public CpuSource {
public:
    void Collect() const override { CpuUsage::CollectCPUData(); }
    qint32 Count() const override { return CpuUsage::GetCPUCount(); }
    double Usage(qint32 index) const override { return CpuUsage::GetCPUUsage(index); }
};

const SamplerSource Sampler{};
const CpuSource* CurrentCpuSource = &Sampler;

// Compares a text with a sequence of pieces without building it, so that a
// pass that changes nothing allocates nothing.
class PieceMatcher {
public:
    explicit PieceMatcher(QStringView text) : m_text(text) {}
    void operator()(QStringView piece)
    {
        if (m_same && m_pos + piece.size() <= m_text.size() && m_text.sliced(m_pos, piece.size()) == piece)
            m_pos += piece.size();
        else
            m_same = false;
    }
    bool same() const { return m_same && m_pos == m_text.size(); }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
    bool m_same = true;
};

class PieceBuilder {
public:
    void operator()(QStringView piece) { text += piece; }
    QString text;
};

// The sum of loads truncates after each addition; a value with no integer
// form ends the step as the original's failed truncation did.
qint64 TruncLoad(double v)
{
    if (!(std::fabs(v) < 9.0e18))
        throw std::range_error("CPU load out of range");
    return qint64(std::trunc(v));
}

} // namespace

const CpuSource& cpuSource()
{
    return *CurrentCpuSource;
}

void setCpuSource(const CpuSource* source)
{
    CurrentCpuSource = source ? source : &Sampler;
}

namespace {

// The warning pieces of panel 0, in gauge order, then the suffix if any
// gauge was listed. Returns whether one was.
template <typename Sink>
bool WarningPieces(const QList<TJaugeRix*>& gauges, const TMainTexts& texts, Sink& sink)
{
    static constexpr char16_t Blank[] = u" ";
    static constexpr char16_t Colon[] = u": ";
    bool warned = false;
    for (const TJaugeRix* g : gauges) {
        // No disc, or a charge never known: nothing to warn about.
        if (g->Capacite().isEmpty())
            continue;
        const measure::GaugeKind& kind = measure::KindOf(g);
        if (kind.Warning == measure::GaugeKind::NoWarning || g->Position() > kind.WarnAt)
            continue;
        if (kind.Warning == measure::GaugeKind::TextWarning) {
            sink(texts.*kind.WarningText);
        } else {
            const QChar letter = QLatin1Char(g->Lettre);
            sink(QStringView(Blank));
            sink(QStringView(&letter, 1));
            sink(QStringView(Colon));
        }
        warned = true;
    }
    if (warned) {
        sink(QStringView(Blank));
        sink(texts.LowWarningSuffixText);
    }
    return warned;
}

} // namespace

namespace measure {

std::optional<QString> CpuLoadText(const CpuSource& cpu, const QString& shown)
{
    cpu.Collect();
    // The last instance is the total over all processors: left out.
    qint64 total = 0;
    for (qint32 i = 0; i < cpu.Count() - 1; ++i)
        total = TruncLoad(double(total) + cpu.Usage(i) * 100.0);
    const qint32 processors = cpu.Count() - 1;
    if (processors <= 0)
        return std::nullopt;
    qint64 average = total / processors;
    if (average > 100)
        average = 100;
    char text[32];
    const int len = std::snprintf(text, sizeof text, "CPU %lld%%", static_cast<long long>(average));
    const QLatin1StringView view(text, len);
    if (shown == view)
        return std::nullopt;
    return QString(view);
}

std::optional<QString> WarningText(const QList<TJaugeRix*>& gauges, const TMainTexts& texts, const QString& shown)
{
    PieceMatcher matcher(shown);
    WarningPieces(gauges, texts, matcher);
    if (matcher.same())
        return std::nullopt;
    PieceBuilder builder;
    WarningPieces(gauges, texts, builder);
    return builder.text;
}

} // namespace measure
