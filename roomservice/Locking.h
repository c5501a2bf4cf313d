#pragma once
// The room server's locks, in the one order they are taken. A thread holding a lock of the
// list takes only locks further down it:
//   1. the state lock (StateLock.h): shared or alone, never twice by one thread;
//   2. a room's lock (Room::lock), only under a shared hold of the state lock, one at a time;
//   3. the directory's records (RedisDirectory's recordsMutex_), briefly, to note a change;
//   4. a lane's Outbox mutex, briefly, to queue what a network thread is to send.
// The directory's link (RedisDirectory's linkMutex_) is held across a round trip to Redis
// and so never under the state lock: the registry lets the state lock go around every call
// that waits on Redis (Registry::outsideLock), and only the records' lock and an Outbox's
// are taken beneath the link's.
//
// Clang checks these rules at compile time (-Wthread-safety): what a lock guards says so
// with QA_GUARDED_BY, and what needs a lock held says so with QA_REQUIRES. Other compilers
// read the macros as nothing.

#include <mutex>

#if defined(__clang__)
#define QA_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define QA_THREAD_ATTRIBUTE(x)
#endif

#define QA_CAPABILITY(name) QA_THREAD_ATTRIBUTE(capability(name))
#define QA_SCOPED_CAPABILITY QA_THREAD_ATTRIBUTE(scoped_lockable)
#define QA_GUARDED_BY(x) QA_THREAD_ATTRIBUTE(guarded_by(x))
#define QA_REQUIRES(...) QA_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define QA_REQUIRES_SHARED(...) QA_THREAD_ATTRIBUTE(requires_shared_capability(__VA_ARGS__))
#define QA_ACQUIRE(...) QA_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define QA_ACQUIRE_SHARED(...) QA_THREAD_ATTRIBUTE(acquire_shared_capability(__VA_ARGS__))
#define QA_RELEASE(...) QA_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define QA_RELEASE_SHARED(...) QA_THREAD_ATTRIBUTE(release_shared_capability(__VA_ARGS__))
#define QA_RELEASE_GENERIC(...) QA_THREAD_ATTRIBUTE(release_generic_capability(__VA_ARGS__))
#define QA_EXCLUDES(...) QA_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define QA_RETURN_CAPABILITY(x) QA_THREAD_ATTRIBUTE(lock_returned(x))

namespace qa::roomd {

// A plain mutex the checks know about (the standard library's carries no annotations).
class QA_CAPABILITY("mutex") Mutex {
public:
    void lock() QA_ACQUIRE() { mutex_.lock(); }
    void unlock() QA_RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Holds a Mutex for the scope.
class QA_SCOPED_CAPABILITY Hold {
public:
    explicit Hold(Mutex& mutex) QA_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~Hold() QA_RELEASE() { mutex_.unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Mutex& mutex_;
};

}  // namespace qa::roomd
