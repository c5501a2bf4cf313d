/*
 * Copies the write-ahead log into the database on a background thread. wake() and the destructor
 * set flags under mutex_ and signal woken_; run() sleeps until one is set.
 */
#include "platform/prefs/Checkpointer.h"

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

#include <sqlite3.h>

namespace qa {

Checkpointer::Checkpointer(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        // A throwing constructor gets no destructor call, so the handle is closed here, once its
        // message has been copied.
        sqlite3_close_v2(db_);
        throw PrefsError("cannot open the checkpoint connection: " + reason);
    }
    sqlite3_busy_timeout(db_, 250);
    thread_ = std::thread(&Checkpointer::run, this);
}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    woken_.notify_one();
    // run() may still be using db_, so the close has to wait for the thread to end.
    thread_.join();
    sqlite3_close_v2(db_);
}

void Checkpointer::wake() {
    {
        std::lock_guard lock(mutex_);
        pending_ = true;
    }
    woken_.notify_one();
}

void Checkpointer::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        woken_.wait(lock, [this] { return pending_ || stopping_; });
        if (stopping_) return;
        // Cleared before the copy, so a wake arriving during it sets the flag again and brings
        // another run.
        pending_ = false;
        lock.unlock();
        // A busy database only postpones the copy to the next wake; nothing is lost meanwhile.
        int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY) log().error("preferences checkpoint: {}", sqlite3_errmsg(db_));
        lock.lock();
    }
}

}  // namespace qa
