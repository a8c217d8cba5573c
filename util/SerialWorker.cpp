#include "util/SerialWorker.h"

#include <utility>

TSerialWorker::TSerialWorker(int capacity) : m_capacity(capacity > 0 ? capacity : 1), m_thread([this] { Run(); }) {}

TSerialWorker::~TSerialWorker()
{
    {
        std::unique_lock lock(m_lock);
        WaitForCaller(lock, [this] { return (m_jobs.empty() && !m_busy) || m_failure; });
        m_stop = true;
    }
    m_work.notify_one();
    m_thread.join();
}

// Each side wakes the other only when it waits: the jobs are small and many, and a wake-up per
// job would cost more than the jobs.
void TSerialWorker::Run()
{
    std::deque<std::function<void()>> batch;
    std::unique_lock lock(m_lock);
    for (;;) {
        while (!m_stop && m_jobs.empty()) {
            m_workerWaiting = true;
            m_work.wait(lock);
            m_workerWaiting = false;
        }
        if (m_stop)
            return;
        // Everything waiting is taken at once; the caller may queue more meanwhile.
        batch.swap(m_jobs);
        m_busy = true;
        if (m_callerWaiting)
            m_room.notify_one();
        lock.unlock();
        std::exception_ptr failure;
        for (std::function<void()> &job : batch) {
            try {
                job();
            } catch (...) {
                failure = std::current_exception();
                break;
            }
        }
        batch.clear(); // what the jobs hold goes before the caller hears they are done
        lock.lock();
        m_busy = false;
        if (failure) {
            m_failure = failure;
            m_jobs.clear();
        }
        if (m_callerWaiting)
            m_room.notify_one();
    }
}

template <class Pred>
void TSerialWorker::WaitForCaller(std::unique_lock<std::mutex> &lock, Pred done)
{
    while (!done()) {
        m_callerWaiting = true;
        m_room.wait(lock);
        m_callerWaiting = false;
    }
}

void TSerialWorker::RaiseFailure()
{
    // Raised once: the caller's clean-up may call Finish again.
    std::exception_ptr failure = std::exchange(m_failure, nullptr);
    std::rethrow_exception(failure);
}

void TSerialWorker::Put(std::function<void()> job)
{
    std::unique_lock lock(m_lock);
    WaitForCaller(lock, [this] { return int(m_jobs.size()) < m_capacity || m_failure; });
    if (m_failure)
        RaiseFailure();
    m_jobs.push_back(std::move(job));
    if (m_workerWaiting)
        m_work.notify_one();
}

void TSerialWorker::Finish()
{
    std::unique_lock lock(m_lock);
    WaitForCaller(lock, [this] { return (m_jobs.empty() && !m_busy) || m_failure; });
    if (m_failure)
        RaiseFailure();
}
