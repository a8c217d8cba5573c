// The writer thread's queue: order, bounded waiting, and a failure that stops it the way doing
// the jobs one by one would.
#include "util/Exceptions.h"
#include "util/SerialWorker.h"

#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

class TestSerialWorker : public QObject {
    Q_OBJECT

private slots:
    void jobsRunInOrderOnAnotherThread()
    {
        std::vector<int> done;
        std::thread::id where;
        {
            TSerialWorker w(3);
            for (int i = 0; i < 1000; ++i)
                w.Put([&done, &where, i] {
                    done.push_back(i);
                    where = std::this_thread::get_id();
                });
            w.Finish();
            QCOMPARE(int(done.size()), 1000);
            // Usable again after Finish, and the jobs still waiting at the end are done.
            w.Put([&done] { done.push_back(-1); });
        }
        QCOMPARE(int(done.size()), 1001);
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(done[size_t(i)], i);
        QVERIFY(where != std::this_thread::get_id());
    }

    void callerWaitsWhileTheQueueIsFull()
    {
        std::atomic<bool> release{false};
        std::atomic<int> started{0};
        TSerialWorker w(2);
        const auto slow = [&] {
            ++started;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        w.Put(slow); // taken by the worker
        while (started == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        w.Put(slow);
        w.Put(slow); // the queue is full now
        std::atomic<bool> fourthIn{false};
        std::thread caller([&] {
            w.Put([] {});
            fourthIn = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QVERIFY(!fourthIn);
        release = true;
        caller.join();
        QVERIFY(fourthIn);
        w.Finish();
        QCOMPARE(started.load(), 3);
    }

    void failureStopsLaterJobsAndIsRaisedOnce_data()
    {
        // clang-format off
        QTest::addColumn<bool>("raisedByPut");
        QTest::newRow("by Finish") << false;
        QTest::newRow("by the next Put") << true;
        // clang-format on
    }

    void failureStopsLaterJobsAndIsRaisedOnce()
    {
        QFETCH(bool, raisedByPut);
        std::vector<int> done;
        TSerialWorker w(1000);
        std::atomic<bool> go{false};
        w.Put([&go] {
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        for (int i = 0; i < 10; ++i)
            w.Put([&done, i] {
                if (i == 4)
                    RaiseError(QStringLiteral("Cannot create file \"4\". No space left on device"));
                done.push_back(i);
            });
        go = true;
        QString message;
        try {
            if (raisedByPut) {
                // Put keeps going until the worker has failed, then raises its error.
                for (int i = 0; i < 100000; ++i) {
                    w.Put([&done] { done.push_back(-1); });
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            }
            w.Finish();
        } catch (const Exception &e) {
            message = e.Message();
        }
        QCOMPARE(message, QStringLiteral("Cannot create file \"4\". No space left on device"));
        QCOMPARE(done, (std::vector<int>{0, 1, 2, 3}));
        w.Finish(); // raised once: the caller's clean-up may wait again
    }
};

QTEST_GUILESS_MAIN(TestSerialWorker)
#include "test_serialworker.moc"
