#include "roomservice/Outbox.h"

#include <boost/asio/post.hpp>

#include "roomservice/Errors.h"
#include "roomservice/Log.h"

namespace qa::roomd {

namespace detail {

void OutEntry::run() {
    try {
        if (closeCode != 0) {
            to->closeWith(closeCode, *text);
        } else {
            to->deliver(std::move(text));
        }
    } catch (const std::exception& error) {
        // A fault of ours (out of memory): it ends that connection, not the thread.
        log().error("connection: {}", logText(error.what()));
        to->closeWith(close_code::internal, "internal error");
    }
}

}  // namespace detail

void Outbox::add(detail::OutEntry entry) {
    Hold lock(mutex_);
    pending_.push_back(std::move(entry));
    if (!draining_) {
        draining_ = true;
        boost::asio::post(network_, [this] { drain(); });
    }
}

bool Outbox::empty() {
    Hold lock(mutex_);
    return !draining_;
}

// One batch per post, so the thread's own connections get their turn between batches; what
// is added meanwhile waits for the next one, and a direct delivery until the last has run.
void Outbox::drain() {
    std::vector<detail::OutEntry> batch;
    {
        Hold lock(mutex_);
        batch.swap(pending_);
        pending_.reserve(batch.size());  // the next batch is likely as large
    }
    for (detail::OutEntry& entry : batch) {
        entry.run();
    }
    Hold lock(mutex_);
    if (pending_.empty()) {
        draining_ = false;
    } else {
        boost::asio::post(network_, [this] { drain(); });
    }
}

}  // namespace qa::roomd
