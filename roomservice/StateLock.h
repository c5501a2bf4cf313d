#pragma once
// The lock over the room state. A request that touches one room only (an event, a player's
// properties, a ping of a member) shares it with the other threads and takes its room's own
// lock beneath it, so rooms on different threads run side by side; everything else (connect,
// joins and leaves, room flags, sweeps, the directory's recoveries) holds it alone.
//
// Writers go first: while one waits no new reader gets in, so a join is not starved by a
// steady stream of events. No thread takes it twice; with writers first a second shared hold
// behind a waiting writer would never come.

#include <pthread.h>

namespace qa::roomd {

class StateLock {
public:
    StateLock();
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

    // Alone (std::lock_guard, std::unique_lock).
    void lock();
    void unlock();
    // Shared (std::shared_lock).
    void lock_shared();
    void unlock_shared();

private:
    pthread_rwlock_t lock_;
};

}  // namespace qa::roomd
