/*
 * Turns an address into a reason for refusing it, or nothing when it passes. The checks run in a
 * fixed order (length, bytes, scheme, host) and the first that fails supplies the message, so
 * later ones may rely on earlier ones. Of the host, just the first character is looked at.
 */
#include "platform/system/Address.h"

#include <cstring>

namespace qa {
namespace {

constexpr std::size_t maxAddressLength = 4096;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds `a` alone, so `b` must already be lower case: "HTTP" matches "http", but not the other way
// round.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != b[i]) return false;
    return true;
}

// An authority that starts with one of these has no host name before it.
bool startsWithoutHost(char c) { return std::strchr("/?#:@", c) != nullptr; }

std::string schemeList(std::initializer_list<std::string_view> schemes) {
    std::string list;
    for (auto scheme : schemes) {
        if (!list.empty()) list += scheme == *(schemes.end() - 1) ? " and " : ", ";
        list += std::string(scheme) + "://";
    }
    return list;
}

}  // namespace

std::optional<std::string> addressProblem(std::string_view address, std::initializer_list<std::string_view> schemes) {
    if (address.empty()) return "the address is empty";
    if (address.size() > maxAddressLength) return "the address is longer than 4096 characters";
    for (char c : address) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f)
            return "the address contains a blank, a control character or a non-ASCII byte";
    }
    auto separator = address.find("://");
    bool known = false;
    for (auto scheme : schemes)
        known = known || (separator != std::string_view::npos && equalNoCase(address.substr(0, separator), scheme));
    if (!known) return "only " + schemeList(schemes) + " addresses are accepted";
    auto rest = address.substr(separator + 3);
    if (rest.empty() || startsWithoutHost(rest.front())) return "the address has no host";
    return std::nullopt;
}

std::optional<std::string> webAddressProblem(std::string_view address) {
    return addressProblem(address, {"http", "https"});
}

}  // namespace qa
