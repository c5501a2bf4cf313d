/*
 * Answers picture requests from a small cache or through a single drawing thread. answer() reads
 * the target and tries kept(); on a miss it counts the request in waiting_ and posts the drawing,
 * which stores its result with keep() and replies from the drawing thread. mutex_ guards the
 * counter, the list and the index, and is not held while a picture is drawn.
 */
#include "roomservice/QrDrawings.h"

#include <stdexcept>

#include <boost/asio/post.hpp>
#include <boost/beast/http/field.hpp>

#include "platform/qrcode/QrCode.h"
#include "roomservice/QrRoute.h"

namespace qa::roomd {

namespace http = boost::beast::http;

namespace {

HttpRequest bareRequest(unsigned version) {
    HttpRequest request;
    request.version(version);
    return request;
}

}  // namespace

// Lets the queued drawings run to their end while the mutex and cache they use still exist.
QrDrawings::~QrDrawings() { drawer_.join(); }

void QrDrawings::answer(const HttpRequest& request, HttpRoutes::Reply reply) {
    auto wanted = readQrRequest(std::string_view(request.target().data(), request.target().size()));
    if (auto* problem = std::get_if<std::string>(&wanted)) {
        reply(textResponse(http::status::bad_request, request, *problem));
        return;
    }
    auto& qr = std::get<QrRequest>(wanted);
    Key key{qr.side, std::move(qr.text)};
    unsigned version = request.version();
    if (Picture png = kept(key)) {
        reply(pictureResponse(version, *png));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Check and increment share one lock, so two threads cannot both take the last place. The
        // picture being drawn counts too: 16 means one in work and fifteen behind it.
        if (waiting_ >= kMaxWaiting) {
            TextResponse busy = textResponse(http::status::service_unavailable, request, "503 busy drawing: try again");
            busy.set(http::field::retry_after, "1");
            reply(std::move(busy));
            return;
        }
        ++waiting_;
    }
    boost::asio::post(drawer_, [this, key = std::move(key), version, reply = std::move(reply)] {
        TextResponse response;
        try {
            auto png = std::make_shared<const std::string>(pngFile(qrImage(key.second, key.first)));
            keep(key, png);
            response = pictureResponse(version, *png);
        } catch (const std::runtime_error& e) {
            // A drawing that fails this way is not kept, so asking again draws again.
            response = textResponse(http::status::bad_request, bareRequest(version), std::string("400 ") + e.what());
        }
        {
            std::lock_guard lock(mutex_);
            --waiting_;
        }
        reply(std::move(response));
    });
}

QrDrawings::Picture QrDrawings::kept(const Key& key) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) {
        return nullptr;
    }
    // Splicing moves the node without invalidating its iterator, so the index entry stays right.
    recent_.splice(recent_.begin(), recent_, found->second);
    return found->second->second;
}

void QrDrawings::keep(const Key& key, Picture png) {
    std::lock_guard lock(mutex_);
    // Two requests for one picture can both miss before the first is drawn; the second result is
    // then dropped.
    if (index_.count(key) != 0) {
        return;
    }
    recent_.emplace_front(key, std::move(png));
    index_.emplace(key, recent_.begin());
    if (recent_.size() > kKeptPictures) {
        // The index goes first, because its key is read from the node that pop_back() destroys.
        index_.erase(recent_.back().first);
        recent_.pop_back();
    }
}

TextResponse QrDrawings::pictureResponse(unsigned version, const std::string& png) {
    TextResponse response(http::status::ok, version);
    response.set(http::field::server, "qagame-roomd");
    response.set(http::field::content_type, "image/png");
    // The picture depends on the query alone.
    response.set(http::field::cache_control, "max-age=86400");
    response.set("X-Content-Type-Options", "nosniff");
    response.body() = png;
    // Sets the content length from the body, so it must follow the assignment.
    response.prepare_payload();
    return response;
}

}  // namespace qa::roomd
