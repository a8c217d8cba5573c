#pragma once
// The client library's state of the calling thread while the object lives: made first in every
// thread other than the main one that uses a connection (a statement read on a session of its
// own, the short connection a cancel opens to send its KILL), before the thread's first call,
// and gone after its last. MariaDB's client needs neither call; another vendor's libmysql.dll,
// put beside the program, needs both in such a thread. Never made in the main thread.
class TKvClientThread {
public:
    TKvClientThread();
    ~TKvClientThread();
    TKvClientThread(const TKvClientThread &) = delete;
    TKvClientThread &operator=(const TKvClientThread &) = delete;

private:
    bool m_started;
};
