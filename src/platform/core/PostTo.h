#pragma once
// The one way background work hands something to the thread of a receiver (in practice the
// user-interface thread): a tile that arrived, a GPS position, an elevation, a geocoder answer,
// the end of an export.
//
//   TPostTarget target(window);              // on the receiving thread, before the job starts
//   worker = std::thread([target] {          // copies are cheap and may go to any thread
//       const Result r = compute();
//       postTo(target, [r] { ... runs on the window's thread ... });
//   });
//
// - The call runs on the thread that created the target, from its event loop, in the order posted.
// - It is dropped, not run, when the guard object given to the target has been destroyed by then,
//   when the receiving side called Drop(), or when the last copy of the target is gone: a closed
//   window never receives a call, and the job needs no check of its own.
// - Posting never blocks and never waits for the call to run.
// - The call and what it captures are complete before they are handed over; the hand-over is
//   marked for the thread sanitizer (Qt's own locks are invisible to it), so sanitized builds see
//   it as the synchronisation it is.
#include <QObject>
#include <functional>
#include <memory>

class TPostCourier;

class TPostTarget
{
public:
    // Calls run on the calling thread while `guard` (when given) exists. Create on that thread.
    explicit TPostTarget(QObject *guard = nullptr);

    // From any thread.
    void Post(std::function<void()> call) const;
    // On the receiving thread: nothing posted before or after is run any more.
    void Drop() const;

private:
    std::shared_ptr<TPostCourier> FCourier;
};

inline void postTo(const TPostTarget &target, std::function<void()> call)
{
    target.Post(std::move(call));
}
