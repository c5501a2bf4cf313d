/*
 * Picks the response to a request by its path: a named route first, then the built-in page for "/"
 * when there is no web client, then a file. Slow routes live in a map of their own that answer()
 * does not consult, so a caller asks answersLater() first and then chooses between answer() and
 * answerLater(). Both ways end in trimForHead(), which lets handlers build the same response for
 * GET and HEAD. The maps are read without a lock, which holds because they are filled before
 * serving starts.
 */
#include "roomservice/HttpRoutes.h"

#include <boost/beast/http/field.hpp>

namespace qa::roomd {

namespace http = boost::beast::http;

namespace {

constexpr std::string_view kNoClientPage =
    "<!doctype html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>问答派对</title></head>\n"
    "<body><p>这台房间服务器没有带网页版游戏。</p>\n"
    "<p>This room server was built without the web client.</p></body></html>\n";

// Whether Accept-Encoding names `coding` without refusing it by q=0.
bool accepts(const HttpRequest& request, boost::beast::string_view coding) {
    auto accepted = request[http::field::accept_encoding];
    auto at = accepted.find(coding);
    if (at == boost::beast::string_view::npos) return false;
    auto rest = accepted.substr(at + coding.size());
    auto comma = rest.find(',');
    // Only the parameters up to the next comma belong to this coding: in "gzip;q=0, br" gzip gets
    // ";q=0" and is refused, while br has none and is accepted. A weight such as "q=0.5" also
    // contains "q=0", hence the second search.
    auto params = rest.substr(0, comma == boost::beast::string_view::npos ? rest.size() : comma);
    return params.find("q=0") == boost::beast::string_view::npos ||
           params.find("q=0.") != boost::beast::string_view::npos;
}

std::string_view targetPath(const HttpRequest& request) {
    std::string_view target(request.target().data(), request.target().size());
    // "/qr?text=a" becomes "/qr"; without a query or fragment find_first_of gives npos and the
    // whole target stays.
    return target.substr(0, target.find_first_of("?#"));
}

// A file whose name carries its content's digest never changes: the browser keeps it for a
// year without asking. Every other file (the page that names them) is checked with the server
// before use, so a new version of the client replaces the old one at once, and an unchanged
// one costs a 304.
template <class Body>
void describeFile(http::response<Body>& response, const WebFile& file) {
    response.set(http::field::content_type, boost::beast::string_view(file.type.data(), file.type.size()));
    response.set(http::field::cache_control, file.digested ? "public, max-age=31536000, immutable" : "no-cache");
    response.set(http::field::etag, file.etag);
    // The same path may be sent as gzip, br or plain, so caches must keep these apart by the
    // request's Accept-Encoding.
    response.set(http::field::vary, "Accept-Encoding");
    response.set("X-Content-Type-Options", "nosniff");
    if (!file.encoding.empty()) {
        response.set(http::field::content_encoding,
                     boost::beast::string_view(file.encoding.data(), file.encoding.size()));
    }
}

// Every answer to HEAD goes without its body, refusals too: on a kept-alive connection the
// client would read a body it did not expect as the start of the next response.
void trimForHead(const HttpRequest& request, TextResponse& response) {
    if (request.method() == http::verb::head && !response.body().empty()) {
        auto length = response.body().size();
        response.body().clear();
        // The length is taken before the body is cleared and then set again, so HEAD announces the
        // size GET would send.
        response.content_length(length);
    }
}

}  // namespace

TextResponse textResponse(http::status status, const HttpRequest& request, std::string_view text) {
    TextResponse response(status, request.version());
    response.set(http::field::server, "qagame-roomd");
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.set(http::field::cache_control, "no-store");
    response.body().assign(text.data(), text.size());
    if (text.empty() || text.back() != '\n') response.body() += '\n';
    // Content-Length is computed from the body as it stands here. Whoever replaces the body
    // afterwards must call prepare_payload() again, as lookUp() does for its page.
    response.prepare_payload();
    return response;
}

void HttpRoutes::add(std::string path, Handler handler) {
    routes_.insert_or_assign(std::move(path), std::move(handler));
}

void HttpRoutes::addLater(std::string path, LaterHandler handler) {
    laterRoutes_.insert_or_assign(std::move(path), std::move(handler));
}

HttpResponse HttpRoutes::answer(const HttpRequest& request) const {
    HttpResponse response = lookUp(request);
    if (auto* text = std::get_if<TextResponse>(&response)) {
        trimForHead(request, *text);
    }
    return response;
}

bool HttpRoutes::answersLater(const HttpRequest& request) const {
    return laterRoutes_.count(std::string(targetPath(request))) != 0;
}

void HttpRoutes::answerLater(const HttpRequest& request, Reply reply) const {
    // at() throws std::out_of_range for a path without such a route, so answersLater() must have
    // said yes for this request.
    const LaterHandler& handler = laterRoutes_.at(std::string(targetPath(request)));
    bool head = request.method() == http::verb::head;
    // The callback may run after this call has returned, so it carries the method as a flag
    // instead of referring to the request. trimForHead() wants a request, and an empty one with
    // the method set is enough for it.
    handler(request, [head, reply = std::move(reply)](TextResponse response) {
        if (head) {
            HttpRequest asked;
            asked.method(http::verb::head);
            trimForHead(asked, response);
        }
        reply(std::move(response));
    });
}

HttpResponse HttpRoutes::lookUp(const HttpRequest& request) const {
    if (auto route = routes_.find(std::string(targetPath(request))); route != routes_.end()) {
        return route->second(request);
    }
    if (!files_.hasClient() && targetPath(request) == "/") {
        TextResponse response = textResponse(http::status::ok, request, "");
        response.set(http::field::content_type, "text/html; charset=utf-8");
        response.body() = std::string(kNoClientPage);
        response.prepare_payload();
        return response;
    }
    return file(request);
}

HttpResponse HttpRoutes::file(const HttpRequest& request) const {
    std::string_view target(request.target().data(), request.target().size());
    WebAnswer found = files_.find(target, Encodings{accepts(request, "gzip"), accepts(request, "br")});
    if (found.outcome == WebLookup::badPath) {
        return textResponse(http::status::bad_request, request, "400 bad path");
    }
    if (found.outcome == WebLookup::notFound) {
        return textResponse(http::status::not_found, request, "404 not found");
    }
    const WebFile& file = found.file;
    // Answered before the file is opened, so an unchanged file costs no read. The header is
    // compared as one string: a list of several tags does not match and gets the full response.
    if (request[http::field::if_none_match] == file.etag) {
        TextResponse unchanged(http::status::not_modified, request.version());
        unchanged.set(http::field::server, "qagame-roomd");
        describeFile(unchanged, file);
        return unchanged;
    }
    boost::beast::error_code ec;
    http::file_body::value_type body;
    body.open(file.path.c_str(), boost::beast::file_mode::scan, ec);
    // A file that was found but cannot be opened now gets the same 404 as an unknown path.
    if (ec) {
        return textResponse(http::status::not_found, request, "404 not found");
    }
    if (request.method() == http::verb::head) {
        TextResponse head(http::status::ok, request.version());
        head.set(http::field::server, "qagame-roomd");
        describeFile(head, file);
        // The size comes from the opened file, since this response has no body to measure.
        // trimForHead() leaves it alone because the body is already empty, so the length survives.
        head.content_length(body.size());
        return head;
    }
    // An open file body can be moved but not copied, so it is built in place: the first tuple
    // feeds the body, the second the status and version.
    FileResponse response(std::piecewise_construct, std::make_tuple(std::move(body)),
                          std::make_tuple(http::status::ok, request.version()));
    response.set(http::field::server, "qagame-roomd");
    describeFile(response, file);
    response.prepare_payload();
    return response;
}

}  // namespace qa::roomd
