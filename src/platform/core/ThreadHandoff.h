#pragma once
// Marks a hand-over of data between threads that Qt performs for us (a queued call, the end of a
// QThread seen by wait()). Qt's own locks are inside its libraries, which the thread sanitizer
// cannot see; these marks tell it where the hand-over happens. In normal builds they are empty.
#if defined(__SANITIZE_THREAD__)
#define KV_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KV_TSAN 1
#endif
#endif

#ifdef KV_TSAN
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#define KV_HANDOFF_SEND(addr) __tsan_release(const_cast<void *>(static_cast<const void *>(addr)))
#define KV_HANDOFF_RECEIVE(addr) __tsan_acquire(const_cast<void *>(static_cast<const void *>(addr)))
#else
#define KV_HANDOFF_SEND(addr) ((void)0)
#define KV_HANDOFF_RECEIVE(addr) ((void)0)
#endif
