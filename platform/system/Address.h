#pragma once
// The shape check shared by everything that takes a network address from outside (settings,
// the browser): a known scheme, a host, and nothing but printable ASCII, so an address can be
// handed to another program or logged without surprises.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace qa {

// Why `address` is not a "<scheme>://host..." address with one of `schemes` (lower case, matched
// without regard to case), or nothing if it is.
std::optional<std::string> addressProblem(std::string_view address, std::initializer_list<std::string_view> schemes);

// The same for the web: http and https.
std::optional<std::string> webAddressProblem(std::string_view address);

}  // namespace qa
