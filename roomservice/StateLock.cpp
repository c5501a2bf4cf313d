/*
 * Wraps a pthread read-write lock so that the standard lock guards can hold it, turning a failed
 * creation or acquisition into std::system_error.
 */
#include "roomservice/StateLock.h"

#include <system_error>

namespace qa::roomd {
namespace {

void check(int result, const char* what) {
    if (result != 0) {
        throw std::system_error(result, std::generic_category(), what);
    }
}

}  // namespace

StateLock::StateLock() {
    pthread_rwlockattr_t attributes;
    check(pthread_rwlockattr_init(&attributes), "state lock attributes");
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    int made = pthread_rwlock_init(&lock_, &attributes);
    // Destroyed before the result of the init is checked, since a throw from check() would
    // otherwise leak the attributes; the lock no longer needs them.
    pthread_rwlockattr_destroy(&attributes);
    check(made, "state lock");
}

StateLock::~StateLock() { pthread_rwlock_destroy(&lock_); }

void StateLock::lock() { check(pthread_rwlock_wrlock(&lock_), "state lock"); }
void StateLock::unlock() { pthread_rwlock_unlock(&lock_); }
void StateLock::lock_shared() { check(pthread_rwlock_rdlock(&lock_), "state lock"); }
void StateLock::unlock_shared() { pthread_rwlock_unlock(&lock_); }

}  // namespace qa::roomd
