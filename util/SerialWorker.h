#pragma once
// Work handed to a thread of its own and done there one job after another, in the order given,
// while the caller goes on: the caller is held only while `capacity` jobs already wait, so the
// work in memory stays bounded (the jobs being done and at most `capacity` more). The first job
// that raises stops the worker: the jobs after it are dropped and its error is raised again in
// the caller by the next Put or Finish, so the outcome is the one of doing the jobs in the
// caller itself.
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TSerialWorker {
public:
    explicit TSerialWorker(int capacity);
    // Does the jobs still waiting (their errors can no longer be raised) and stops the thread.
    ~TSerialWorker();
    TSerialWorker(const TSerialWorker &) = delete;
    TSerialWorker &operator=(const TSerialWorker &) = delete;

    // Queues a job; raises the error of an earlier job instead when one failed.
    void Put(std::function<void()> job);
    // Waits until every queued job is done; raises the error of the first one that failed.
    void Finish();

private:
    void Run();
    template <class Pred>
    void WaitForCaller(std::unique_lock<std::mutex> &lock, Pred done);
    void RaiseFailure();

    const int m_capacity;
    std::mutex m_lock;
    std::condition_variable m_work; // the worker waits here for jobs
    std::condition_variable m_room; // the caller waits here for room, the end or a failure
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    bool m_workerWaiting = false;
    bool m_callerWaiting = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};
