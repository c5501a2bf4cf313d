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
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(entry));
    if (!drainPosted_) {
        drainPosted_ = true;
        boost::asio::post(network_, [this] { take(true); });
    }
}

void Outbox::drain() {
    take(false);
}

// While a posted drain is on its way, what is added meanwhile waits for it: one post per batch.
void Outbox::take(bool posted) {
    std::vector<detail::OutEntry> batch;
    {
        std::lock_guard lock(mutex_);
        if (posted) {
            drainPosted_ = false;
        }
        if (pending_.empty()) {
            return;
        }
        batch.swap(pending_);
        pending_.reserve(batch.size());  // the next batch is likely as large
    }
    for (detail::OutEntry& entry : batch) {
        entry.run();
    }
}

}  // namespace qa::roomd
