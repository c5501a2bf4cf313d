#pragma once
// Work for another thread, gathered and handed over in one post per batch. An entry added
// while the source thread runs other work waits for a flush that is posted to the source
// thread once, so it runs after everything already queued there: under load one post then
// carries the work of many handlers, and the other thread wakes once for all of it. Entries
// run on the destination thread in the order they were added. A Handover belongs to its
// source thread.

#include <cstddef>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

namespace qa::roomd {

// Entry: movable, with run() called on the destination thread.
template <class Entry>
class Handover {
public:
    Handover(boost::asio::io_context& source, boost::asio::io_context& destination)
        : source_(source), destination_(destination) {}
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;

    void add(Entry entry) {
        pending_.push_back(std::move(entry));
        if (!flushPosted_) {
            flushPosted_ = true;
            boost::asio::post(source_, [this] { flush(); });
        }
    }

    boost::asio::io_context& destination() { return destination_; }

private:
    void flush() {
        flushPosted_ = false;
        std::size_t size = pending_.size();
        boost::asio::post(destination_, [batch = std::move(pending_)]() mutable {
            for (Entry& e : batch) {
                e.run();
            }
        });
        pending_.clear();
        pending_.reserve(size);  // the next batch is likely as large
    }

    boost::asio::io_context& source_;
    boost::asio::io_context& destination_;
    std::vector<Entry> pending_;
    bool flushPosted_ = false;
};

}  // namespace qa::roomd
