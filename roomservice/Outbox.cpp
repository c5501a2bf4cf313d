#include "roomservice/Outbox.h"

#include <boost/asio/post.hpp>

#include "roomservice/Errors.h"
#include "roomservice/Log.h"

namespace qa::roomd {

namespace asio = boost::asio;

void Outbox::add(Entry entry) {
    pending_.push_back(std::move(entry));
    if (!flushPosted_) {
        flushPosted_ = true;
        asio::post(state_, [this] { flush(); });
    }
}

void Outbox::flush() {
    flushPosted_ = false;
    asio::post(network_, [batch = std::move(pending_)]() mutable {
        for (Entry& e : batch) {
            try {
                if (e.message) {
                    e.to->deliver(std::move(e.message));
                } else if (e.closeCode != 0) {
                    e.to->closeWith(e.closeCode, e.closeReason);
                } else {
                    e.to->resume();
                }
            } catch (const std::exception& error) {
                // A fault of ours (out of memory): it ends that connection, not the thread.
                log().error("connection: {}", error.what());
                e.to->closeWith(close_code::internal, "internal error");
            }
        }
    });
    pending_.clear();
}

}  // namespace qa::roomd
