#include "roomservice/HttpChecks.h"

#include <iterator>

#include <boost/beast/http/error.hpp>

namespace qa::roomd {

namespace beast = boost::beast;
namespace http = beast::http;

std::optional<HttpRefusal> readRefusal(const beast::error_code& ec) {
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
        return HttpRefusal{http::status::request_header_fields_too_large, "431 request header too large"};
    }
    if (ec && ec != http::error::end_of_stream && ec.category() == beast::error_code(http::error::bad_target).category()) {
        return HttpRefusal{http::status::bad_request, "400 malformed request"};
    }
    return std::nullopt;
}

namespace {

bool tooLong(beast::string_view target) {
    if (target.starts_with("/?")) return false;
    std::size_t bound = target.starts_with("/qr?") ? kMaxQrTargetBytes : kMaxHttpTargetBytes;
    return target.size() > bound;
}

}  // namespace

std::optional<http::status> requestRefusal(const HttpRequest& request, bool complete, const Limits& limits) {
    if (tooLong(request.target())) return http::status::uri_too_long;
    if (static_cast<std::size_t>(std::distance(request.begin(), request.end())) > limits.maxHttpHeaders) {
        return http::status::request_header_fields_too_large;
    }
    if (request.method() == http::verb::unknown) return http::status::not_implemented;
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        return http::status::method_not_allowed;
    }
    if (!complete) return http::status::bad_request;
    return std::nullopt;
}

}  // namespace qa::roomd
