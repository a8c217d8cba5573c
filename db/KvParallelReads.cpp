#include "db/KvParallelReads.h"

#include "db/KvClientThread.h"
#include "db/KvZConnection.h"
#include "util/Exceptions.h"

#include <chrono>

using namespace std::chrono_literals;

TKvParallelReads::TKvParallelReads(std::vector<TKvZConnection *> sessions, std::vector<TJob> jobs)
    : m_jobs(std::move(jobs)), m_done(m_jobs.size(), false), m_errors(m_jobs.size())
{
    for (TKvZConnection *c : sessions)
        m_sessions.push_back({c});
    m_threads.reserve(m_sessions.size());
    try {
        for (size_t i = 0; i < m_sessions.size(); ++i)
            m_threads.emplace_back([this, i] { Work(i); });
    } catch (...) {
        // A thread the system refused: the ones started end before this object goes.
        {
            const std::lock_guard lock(m_lock);
            for (size_t i = m_threads.size(); i < m_sessions.size(); ++i)
                m_sessions[i].Live = false;
        }
        StopAndJoin();
        throw;
    }
}

TKvParallelReads::~TKvParallelReads()
{
    StopAndJoin();
}

void TKvParallelReads::StopAndJoin()
{
    Stop();
    std::unique_lock lock(m_lock);
    for (;;) {
        bool live = false;
        for (const TSession &s : m_sessions)
            live = live || s.Live;
        if (!live)
            break;
        if (m_changed.wait_for(lock, 250ms) == std::cv_status::timeout) {
            // A KILL that reached the server before the statement did is lost: ask again.
            const std::vector<TKvZConnection *> busy = BusySessions();
            TKvZConnection *idle = IdleSession();
            lock.unlock();
            Cancel(busy, idle);
            lock.lock();
        }
    }
    lock.unlock();
    for (std::thread &t : m_threads)
        if (t.joinable())
            t.join();
    m_threads.clear();
}

TKvZConnection *TKvParallelReads::IdleSession() const
{
    // Once stopped, a session without a job never takes one again: its handle is free.
    if (!m_stop)
        return nullptr;
    for (const TSession &s : m_sessions)
        if (!s.Busy && !s.Failed && s.Connection->Connected())
            return s.Connection;
    return nullptr;
}

void TKvParallelReads::Cancel(const std::vector<TKvZConnection *> &busy, TKvZConnection *idle)
{
    // From a session of the run where one is idle, so the server sees no new connection; else
    // each KILL on a short connection of its own, one at a time.
    for (TKvZConnection *c : busy)
        if (!idle || !idle->StopStatementOf(*c))
            c->CancelRunningStatement();
}

std::vector<TKvZConnection *> TKvParallelReads::BusySessions() const
{
    std::vector<TKvZConnection *> busy;
    for (const TSession &s : m_sessions)
        if (s.Busy)
            busy.push_back(s.Connection);
    return busy;
}

void TKvParallelReads::Stop()
{
    std::vector<TKvZConnection *> busy;
    TKvZConnection *idle = nullptr;
    {
        const std::lock_guard lock(m_lock);
        if (m_stop)
            return;
        m_stop = true;
        busy = BusySessions();
        idle = IdleSession();
    }
    Cancel(busy, idle);
}

void TKvParallelReads::Work(size_t session)
{
    const TKvClientThread client;
    std::unique_lock lock(m_lock);
    while (!m_stop && m_next < m_jobs.size()) {
        const size_t job = m_next++;
        m_sessions[session].Busy = true;
        lock.unlock();
        std::exception_ptr error;
        try {
            m_jobs[job](*m_sessions[session].Connection);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        m_sessions[session].Busy = false;
        // A session whose statement failed may be broken: no KILL is sent from it.
        m_sessions[session].Failed = m_sessions[session].Failed || bool(error);
        m_errors[job] = error;
        m_done[job] = true;
        m_changed.notify_all();
    }
    m_sessions[session].Live = false;
    m_changed.notify_all();
}

void TKvParallelReads::Wait(size_t index, const std::function<void()> &tick)
{
    std::unique_lock lock(m_lock);
    while (!m_done[index]) {
        // Stopped before it started: it never will.
        if (m_stop && index >= m_next)
            Abort();
        if (m_changed.wait_for(lock, 100ms, [&] { return bool(m_done[index]); }))
            break;
        if (tick) {
            lock.unlock();
            tick();
            lock.lock();
        }
    }
    if (m_errors[index])
        std::rethrow_exception(m_errors[index]);
}
