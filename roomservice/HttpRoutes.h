#pragma once
// What the server answers to a plain HTTP request (one that is not a WebSocket upgrade):
// the routes added by name first, then the files of the web root. Requests reach it already
// checked (GET or HEAD, bounded, within the rate); it runs on the network threads, all at
// once, so a route must be safe to call from any of them. A route whose answer takes long
// (drawing a picture) is added with addLater: it answers through a callback, from a thread
// of its own, and the network thread goes on meanwhile. Routes are added before the server
// starts and never after.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "roomservice/WebRoot.h"

namespace qa::roomd {

using HttpRequest = boost::beast::http::request<boost::beast::http::empty_body>;
using TextResponse = boost::beast::http::response<boost::beast::http::string_body>;
using FileResponse = boost::beast::http::response<boost::beast::http::file_body>;
using HttpResponse = std::variant<TextResponse, FileResponse>;

// A short text/plain answer ("404 not found") in the request's HTTP version.
TextResponse textResponse(boost::beast::http::status status, const HttpRequest& request, std::string_view text);

class HttpRoutes {
public:
    using Handler = std::function<TextResponse(const HttpRequest&)>;
    using Reply = std::function<void(TextResponse)>;
    using LaterHandler = std::function<void(const HttpRequest&, Reply)>;

    explicit HttpRoutes(WebRoot files) : files_(std::move(files)) {}

    // Answers GET and HEAD of exactly `path` (the query aside) with `handler`.
    void add(std::string path, Handler handler);
    // The same, for a handler that calls its Reply once, now or later from any thread.
    void addLater(std::string path, LaterHandler handler);
    // The response to a checked request; for HEAD without its body.
    HttpResponse answer(const HttpRequest& request) const;
    // Whether the request's route was added with addLater; answerLater then gives its
    // response (for HEAD without its body) to `reply`, maybe from another thread.
    bool answersLater(const HttpRequest& request) const;
    void answerLater(const HttpRequest& request, Reply reply) const;

private:
    HttpResponse lookUp(const HttpRequest& request) const;
    HttpResponse file(const HttpRequest& request) const;

    WebRoot files_;
    std::unordered_map<std::string, Handler> routes_;
    std::unordered_map<std::string, LaterHandler> laterRoutes_;
};

}  // namespace qa::roomd
