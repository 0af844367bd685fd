// Hand-over of calls from background threads to the thread of a receiver.
#include "PostTo.h"
#include "TestSupport.h"
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

class TestPostTo : public QObject
{
    Q_OBJECT

private slots:
    // Calls from several threads all run, on the receiving thread, each thread's in its order.
    void callsRunOnTheReceivingThreadInOrder()
    {
        TPostTarget target;
        QThread *const ui = QThread::currentThread();
        std::vector<std::vector<int>> seen(4);
        int wrongThread = 0;
        std::vector<std::thread> workers;
        for (int w = 0; w < 4; ++w)
            workers.emplace_back([&, w, target] {
                for (int i = 0; i < 200; ++i)
                    postTo(target, [&, w, i] {
                        if (QThread::currentThread() != ui)
                            ++wrongThread;
                        seen[w].push_back(i);
                    });
            });
        for (std::thread &t : workers)
            t.join();
        QTRY_COMPARE(seen[0].size() + seen[1].size() + seen[2].size() + seen[3].size(), size_t(800));
        QCOMPARE(wrongThread, 0);
        for (const auto &list : seen)
            for (int i = 0; i < int(list.size()); ++i)
                QCOMPARE(list[i], i);
    }

    // A window closed while its job runs: calls posted before and after the guard went are dropped.
    void destroyedGuardGetsNothing()
    {
        auto *guard = new QObject;
        TPostTarget target(guard);
        int ran = 0;
        postTo(target, [&] { ++ran; });
        delete guard;   // before the queued call is delivered
        std::thread([&, target] { postTo(target, [&] { ++ran; }); }).join();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(ran, 0);

        // a guard that lives: the call runs
        QObject alive;
        TPostTarget kept(&alive);
        postTo(kept, [&] { ++ran; });
        QTRY_COMPARE(ran, 1);
    }

    void dropStopsEveryLaterDelivery()
    {
        TPostTarget target;
        int ran = 0;
        postTo(target, [&] { ++ran; });
        target.Drop();
        postTo(target, [&] { ++ran; });
        QCoreApplication::processEvents();
        QCOMPARE(ran, 0);
    }

    // The owner goes while calls are still queued (a downloader destroyed after joining its
    // workers): the calls are never run, and nothing leaks (the address-sanitizer build checks).
    void lastCopyGoneDropsQueuedCalls()
    {
        int ran = 0;
        {
            TPostTarget target;
            std::thread([&, target] {
                for (int i = 0; i < 50; ++i)
                    postTo(target, [&] { ++ran; });
            }).join();
        }
        QCoreApplication::processEvents();
        QCOMPARE(ran, 0);
    }

    // The last copy released on a worker thread: the receiving side is freed on its own thread
    // later, and what was posted before still arrives.
    void lastCopyReleasedOnAWorker()
    {
        std::atomic<int> ran{0};
        std::atomic<bool> ownerGone{false};
        auto target = std::make_unique<TPostTarget>();
        std::thread worker([&, t = *target]() mutable {
            while (!ownerGone)
                std::this_thread::yield();
            postTo(t, [&ran] { ++ran; });
            // t, the last copy, goes when this thread ends
        });
        target.reset();
        ownerGone = true;
        worker.join();
        QTRY_COMPARE(ran.load(), 1);
    }
};

KV_TEST_MAIN(TestPostTo)
#include "tst_postto.moc"
