#pragma once
// The lock over the room state. A request that touches one room only (the operations whose
// table entry says Scope::room: Operations.h) shares it with the other threads and takes its
// room's own lock beneath it, so rooms on different threads run side by side; everything
// else (connect, joins and leaves, room flags, sweeps) holds it alone. Where it stands among
// the server's other locks: Locking.h.
//
// Writers go first: while one waits no new reader gets in, so a join is not starved by a
// steady stream of events. No thread takes it twice; with writers first a second shared hold
// behind a waiting writer would never come.

#include <pthread.h>

#include "roomservice/Locking.h"

namespace qa::roomd {

class QA_CAPABILITY("state lock") StateLock {
public:
    StateLock();
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

    void lock() QA_ACQUIRE();
    void unlock() QA_RELEASE();
    void lock_shared() QA_ACQUIRE_SHARED();
    void unlock_shared() QA_RELEASE_SHARED();

private:
    pthread_rwlock_t lock_;
};

// Holds the state lock alone for the scope.
class QA_SCOPED_CAPABILITY StateHold {
public:
    explicit StateHold(StateLock& lock) QA_ACQUIRE(lock) : lock_(lock) { lock_.lock(); }
    ~StateHold() QA_RELEASE() { lock_.unlock(); }
    StateHold(const StateHold&) = delete;
    StateHold& operator=(const StateHold&) = delete;

private:
    StateLock& lock_;
};

// Shares the state lock for the scope.
class QA_SCOPED_CAPABILITY SharedStateHold {
public:
    explicit SharedStateHold(StateLock& lock) QA_ACQUIRE_SHARED(lock) : lock_(lock) { lock_.lock_shared(); }
    ~SharedStateHold() QA_RELEASE() { lock_.unlock_shared(); }
    SharedStateHold(const SharedStateHold&) = delete;
    SharedStateHold& operator=(const SharedStateHold&) = delete;

private:
    StateLock& lock_;
};

}  // namespace qa::roomd
