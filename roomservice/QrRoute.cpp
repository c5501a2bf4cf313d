/*
 * Turns the target of a /qr request into a checked QrRequest or the text of a 400 reply. The query
 * is cut out of the target and walked pair by pair, each value being decoded before its name is
 * looked at. Whether the text is there and short enough is judged only after the last pair.
 */
#include "roomservice/QrRoute.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "roomservice/WebRoot.h"

namespace qa::roomd {

namespace {

// A value of a form-encoded query: "+" is a blank, then the escapes are decoded.
std::optional<std::string> formValue(std::string_view raw) {
    std::string spaced(raw);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    return percentDecoded(spaced);
}

std::optional<int> sideOf(std::string_view value) {
    int side = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), side);
    // from_chars stops at the first character that is no digit, so "300px" yields 300 with end
    // short of the value's end and is refused, as is an empty value.
    if (ec != std::errc() || end != value.data() + value.size() || side < kMinQrSide || side > kMaxQrSide)
        return std::nullopt;
    return side;
}

}  // namespace

std::variant<QrRequest, std::string> readQrRequest(std::string_view target) {
    auto mark = target.find('?');
    std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
    query = query.substr(0, query.find('#'));
    QrRequest request;
    bool hasText = false;
    while (!query.empty()) {
        std::string_view pair = query.substr(0, query.find('&'));
        // The last pair has no "&" after it, and remove_prefix must not go past the end, hence the
        // min.
        query.remove_prefix(std::min(query.size(), pair.size() + 1));
        auto equals = pair.find('=');
        std::string_view name = pair.substr(0, equals);
        std::optional<std::string> value =
            formValue(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        // Decoding comes first, so a broken escape is refused even under a name that is otherwise
        // ignored.
        if (!value) return std::string("400 the query holds a broken %-escape");
        if (name == "text") {
            // A repeated name overwrites the earlier value: the last one counts.
            request.text = std::move(*value);
            hasText = true;
        } else if (name == "side") {
            auto side = sideOf(*value);
            if (!side) return fmt::format("400 side must be a whole number from {} to {}", kMinQrSide, kMaxQrSide);
            request.side = *side;
        }
    }
    if (!hasText || request.text.empty()) return std::string("400 the text to draw is missing");
    // The size is that of the decoded text in bytes, so a two-byte UTF-8 letter counts as two.
    if (request.text.size() > kMaxQrText) return fmt::format("400 the text is longer than {} bytes", kMaxQrText);
    return request;
}

}  // namespace qa::roomd
