#pragma once
// A run's long statement read in parts of its period, one part per session, beside the run's
// other statements. The server the program reads also serves the ticket counters, so a run
// opens only the sessions its work can use, never more than kKvMaxSessoes, and a cancel stops
// exactly the statements still running there.
#include <QDate>

#include <functional>
#include <memory>
#include <vector>

class TKvParallelReads;
class TKvZConnection;

// Sessions of one run at most, its main session included.
constexpr int kKvMaxSessoes = 8;

// `pedidas` within 1..kKvMaxSessoes.
int KvSessoesPermitidas(qint64 pedidas);

struct TPeriodPart {
    QDate Inicial;
    QDate Final;
};
// The period's days in `parts` runs of consecutive whole days, in order, the longer first;
// fewer when the period has fewer days.
std::vector<TPeriodPart> SplitPeriodByDays(const QDate &inicial, const QDate &final_, int parts);

class TKvPartedRead {
public:
    struct TOptions {
        // Opens the other sessions with its settings; one of the reading sessions when MainReads.
        TKvZConnection *Main = nullptr;
        bool MainReads = true;
        // Sessions asked for, the main one included; capped at kKvMaxSessoes.
        int Sessoes = 1;
        QDate Inicial;
        QDate Final;
        // False: the long statement is read whole, as a single part.
        bool EmPartes = true;
        // The run's other statements, read whole after the parts on the sessions that come free.
        int Outras = 0;
    };
    // Reads the long statement over one part of the period, on the session it is handed.
    using TPartJob = std::function<void(TKvZConnection &, const TPeriodPart &, size_t part)>;
    // Reads other statement `index` on the session it is handed.
    using TOtherJob = std::function<void(TKvZConnection &, size_t index)>;

    // Opens the sessions the work can use (the parts, at most one per day, and the others) and
    // splits the period into as many parts as sessions were opened: a server that refuses a
    // session means fewer parts, no error. Nothing runs yet.
    explicit TKvPartedRead(const TOptions &options);
    // Stops the statements still running and waits for them.
    ~TKvPartedRead();
    TKvPartedRead(const TKvPartedRead &) = delete;
    TKvPartedRead &operator=(const TKvPartedRead &) = delete;

    // Whether there are sessions to read on: without the main one, at least one opened.
    bool Pronta() const { return !m_sessoes.empty(); }
    int Sessoes() const { return int(m_sessoes.size()); }
    const std::vector<TPeriodPart> &Partes() const { return m_partes; }

    // Starts the parts' jobs and then the others', each on the first free session; what they
    // fill must outlive this object.
    void Start(TPartJob part, TOtherJob other = {});
    // Waits for job `index` (the parts first, then the others), calling `tick` about ten
    // times a second meanwhile; raises its error.
    void Wait(size_t index, const std::function<void()> &tick);
    // No job starts any more; the statements running are stopped on the server.
    void Stop();

private:
    TOptions m_options;
    std::vector<std::unique_ptr<TKvZConnection>> m_abertas;
    std::vector<TKvZConnection *> m_sessoes;
    std::vector<TPeriodPart> m_partes;
    std::unique_ptr<TKvParallelReads> m_reads; // goes before the sessions it uses
};
