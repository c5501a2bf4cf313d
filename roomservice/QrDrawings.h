#pragma once
// The /qr pictures, drawn away from the network threads: a picture of 1024 bytes at side
// 1024 takes tens of milliseconds, which on a network thread would be every room's of that
// thread. One drawing thread takes the requests in turn; at most kMaxWaiting wait for it and
// the next is answered 503 with Retry-After, so a flood costs the flooder, not the queue's
// memory. The last kKeptPictures pictures are kept by text and side: the invite panel asks
// for the same one again and again, and a kept one is answered at once, on the asking thread.

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <boost/asio/thread_pool.hpp>

#include "roomservice/HttpRoutes.h"

namespace qa::roomd {

class QrDrawings {
public:
    static constexpr std::size_t kMaxWaiting = 16;
    static constexpr std::size_t kKeptPictures = 64;

    QrDrawings() = default;
    ~QrDrawings();
    QrDrawings(const QrDrawings&) = delete;
    QrDrawings& operator=(const QrDrawings&) = delete;

    // Answers a /qr request through `reply`: at once for a refusal or a kept picture, else
    // from the drawing thread. Call from any thread.
    void answer(const HttpRequest& request, HttpRoutes::Reply reply);

private:
    using Key = std::pair<int, std::string>;  // side, text
    using Picture = std::shared_ptr<const std::string>;

    Picture kept(const Key& key);
    void keep(const Key& key, Picture png);
    // The response to a request of that HTTP version, once the picture is drawn.
    static TextResponse pictureResponse(unsigned version, const std::string& png);

    std::mutex mutex_;
    std::size_t waiting_ = 0;                           // mutex_: asked and not yet drawn
    std::list<std::pair<Key, Picture>> recent_;         // mutex_: the most recently used first
    std::map<Key, decltype(recent_)::iterator> index_;  // mutex_
    boost::asio::thread_pool drawer_{1};
};

}  // namespace qa::roomd
