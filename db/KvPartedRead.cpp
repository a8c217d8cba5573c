/*
 * Sizes and starts a parted read. The constructor works out how many sessions the work can use
 * under the cap, opens the extra ones from the main session, and splits the period among them.
 * Start wraps each part, and then each other statement, as a job for TKvParallelReads, whose job
 * indices Wait and Stop pass through unchanged. Start must be called before Wait, because m_reads
 * is created there.
 */
#include "db/KvPartedRead.h"

#include "db/KvParallelReads.h"
#include "db/KvZConnection.h"

#include <algorithm>

int KvSessoesPermitidas(qint64 pedidas)
{
    // A request of 0 or less gives 1, and a request above kKvMaxSessoes gives kKvMaxSessoes.
    return int(std::clamp<qint64>(pedidas, 1, kKvMaxSessoes));
}

std::vector<TPeriodPart> SplitPeriodByDays(const QDate &inicial, const QDate &final_, int parts)
{
    // Both ends are counted, so a single day gives 1. A final date before inicial gives 0 or less
    // and returns an empty list.
    const qint64 days = inicial.daysTo(final_) + 1;
    std::vector<TPeriodPart> out;
    if (days < 1 || parts < 1)
        return out;
    const qint64 n = qMin<qint64>(parts, days);
    QDate start = inicial;
    for (qint64 i = 0; i < n; ++i) {
        // The remainder goes to the first parts. For 10 days in 3 parts, 10/3 = 3 and only i <
        // 10%3 = 1 adds one, giving lengths 4, 3, 3.
        const qint64 length = days / n + (i < days % n ? 1 : 0);
        out.push_back({start, start.addDays(length - 1)});
        start = start.addDays(length);
    }
    return out;
}

TKvPartedRead::TKvPartedRead(const TOptions &options) : m_options(options)
{
    const qint64 days = std::max<qint64>(1, options.Inicial.daysTo(options.Final) + 1);
    // One job per day when read in parts, otherwise one job, plus the other statements. A reversed
    // period still counts as one day.
    const qint64 trabalhos = (options.EmPartes ? days : 1) + options.Outras;
    // The main session counts against the cap even when it reads something else meanwhile.
    const int teto = KvSessoesPermitidas(options.Sessoes) - (options.MainReads ? 0 : 1);
    // Example: Sessoes 4, MainReads, 10 days in parts and Outras 2 gives teto 4, trabalhos 12 and
    // leitoras 4, so 3 siblings are opened.
    const int leitoras = int(std::min<qint64>(teto, trabalhos));
    if (options.MainReads)
        m_sessoes.push_back(options.Main);
    const int outras = leitoras - (options.MainReads ? 1 : 0);
    if (outras > 0 && options.Main)
        m_abertas = options.Main->OpenSiblings(outras);
    for (const auto &s : m_abertas)
        m_sessoes.push_back(s.get());
    if (m_sessoes.empty())
        return;
    // The parts are split over m_sessoes.size(), so the number of sessions actually returned sets
    // the number of parts.
    if (options.EmPartes)
        m_partes = SplitPeriodByDays(options.Inicial, options.Final, int(m_sessoes.size()));
    else
        m_partes = {{options.Inicial, options.Final}};
}

TKvPartedRead::~TKvPartedRead() = default;

void TKvPartedRead::Start(TPartJob part, TOtherJob other)
{
    std::vector<TKvParallelReads::TJob> jobs;
    for (size_t i = 0; i < m_partes.size(); ++i)
        jobs.push_back([part, p = m_partes[i], i](TKvZConnection &c) { part(c, p, i); });
    // Other statement k gets job index m_partes.size() + k, after the parts, which keep their own
    // indices.
    for (int i = 0; i < m_options.Outras; ++i)
        jobs.push_back([other, i](TKvZConnection &c) { other(c, size_t(i)); });
    m_reads = std::make_unique<TKvParallelReads>(m_sessoes, std::move(jobs));
}

void TKvPartedRead::Wait(size_t index, const std::function<void()> &tick)
{
    m_reads->Wait(index, tick);
}

void TKvPartedRead::Stop()
{
    if (m_reads)
        m_reads->Stop();
}
