#pragma once
// Statements read at once, each on a session of its own, so the server works on them side by
// side while the caller takes their results in the order it gave them. A statement that fails
// keeps its error for the caller. Leaving early (an error, a cancel) stops the statements still
// running on the server (KILL QUERY) and waits for them: none is left running behind the caller.
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TKvZConnection;

class TKvParallelReads {
public:
    // Runs a statement on the session it is given; called on a thread of its own.
    using TJob = std::function<void(TKvZConnection &)>;

    // Starts at once: the jobs are taken in their order by the first free session, one job per
    // session at a time. The sessions are not owned and must outlive this object.
    TKvParallelReads(std::vector<TKvZConnection *> sessions, std::vector<TJob> jobs);
    // Stop(), then waits for every session to be idle.
    ~TKvParallelReads();
    TKvParallelReads(const TKvParallelReads &) = delete;
    TKvParallelReads &operator=(const TKvParallelReads &) = delete;

    // Waits until job `index` has ended, calling `tick` about ten times a second meanwhile (it
    // may raise, which ends the wait); raises the job's error.
    void Wait(size_t index, const std::function<void()> &tick);
    // No job starts any more and the statements running are stopped on the server.
    void Stop();

private:
    struct TSession {
        TKvZConnection *Connection;
        bool Busy = false;   // running a job
        bool Live = true;    // its thread has not ended
        bool Failed = false; // a job of it raised
    };

    void StopAndJoin();
    void Work(size_t session);
    std::vector<TKvZConnection *> BusySessions() const;
    // A session of the run with nothing to do, once stopped; none when all are busy.
    TKvZConnection *IdleSession() const;
    static void Cancel(const std::vector<TKvZConnection *> &busy, TKvZConnection *idle);

    std::vector<TJob> m_jobs;
    std::vector<TSession> m_sessions;
    std::vector<bool> m_done;
    std::vector<std::exception_ptr> m_errors;
    size_t m_next = 0;
    bool m_stop = false;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::thread> m_threads;
};
