#include "PostTo.h"
#include "ThreadHandoff.h"
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>

namespace {

// A call on its way: built whole on the posting thread, deleted by Qt on the receiving thread
// (after it ran, or undelivered when the courier goes first).
class TPostedCall : public QEvent
{
public:
    static QEvent::Type EventType()
    {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }
    explicit TPostedCall(std::function<void()> ACall) : QEvent(EventType()), Call(std::move(ACall)) {}
    std::function<void()> Call;
};

} // namespace

// Lives on the receiving thread and receives the posted calls. Shared by every copy of its
// target, so a posting thread always posts to a living object.
class TPostCourier : public QObject
{
public:
    explicit TPostCourier(QObject *AGuard) : FGuard(AGuard), FGuarded(AGuard != nullptr) {}
    ~TPostCourier() override
    {
        // Qt deletes the calls still queued for us right after this body: what their threads
        // wrote is seen here first.
        KV_HANDOFF_RECEIVE(this);
    }

    bool event(QEvent *e) override
    {
        KV_HANDOFF_RECEIVE(this);   // pairs with the mark in TPostTarget::Post, before the event is read
        if (e->type() != TPostedCall::EventType())
            return QObject::event(e);
        if (FDropped || (FGuarded && !FGuard))
            return true;
        const std::function<void()> call = std::move(static_cast<TPostedCall *>(e)->Call);
        if (call)
            call();
        return true;
    }

    bool FDropped = false;   // read and written on the receiving thread only

private:
    QPointer<QObject> FGuard;   // made and read on the receiving thread
    const bool FGuarded;
};

TPostTarget::TPostTarget(QObject *guard)
    : FCourier(new TPostCourier(guard), [](TPostCourier *c) {
          // the last copy may go on any thread; the courier is deleted on its own
          if (QThread::currentThread() == c->thread()) {
              delete c;
          } else {
              KV_HANDOFF_SEND(c);
              c->deleteLater();
          }
      })
{
}

void TPostTarget::Post(std::function<void()> call) const
{
    auto *event = new TPostedCall(std::move(call));   // complete before it is handed over
    KV_HANDOFF_SEND(FCourier.get());
    QCoreApplication::postEvent(FCourier.get(), event);
}

void TPostTarget::Drop() const
{
    FCourier->FDropped = true;
}
