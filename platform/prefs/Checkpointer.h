#pragma once
// Copies the preferences store's write-ahead log back into the database file on a thread of its
// own, with a connection of its own, so that a frame's commit only appends to the log. It runs
// a passive checkpoint each time it is woken (wakes that come while it works are folded into
// one more run); a passive checkpoint never blocks the main thread's writes. Durability does
// not depend on it: every committed frame is already synced in the log.

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

struct sqlite3;

namespace qa {

class Checkpointer {
public:
    // Throws PrefsError when the second connection cannot be opened.
    explicit Checkpointer(const std::filesystem::path& file);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    void wake();

private:
    void run();

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool pending_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace qa
