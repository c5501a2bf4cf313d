#pragma once
// The failure of a room-service operation: the service's numeric code and its detail text.
// Every place that catches one writes the error line "{0}, {1}" through logServiceError.

#include <stdexcept>
#include <string>

namespace qa {

class RoomServiceError : public std::runtime_error {
public:
    RoomServiceError(int code, std::string detail)
        : std::runtime_error(std::to_string(code) + ", " + detail), code_(code), detail_(std::move(detail)) {}

    int code() const { return code_; }
    const std::string& detail() const { return detail_; }

private:
    int code_;
    std::string detail_;
};

void logServiceError(const RoomServiceError& error);

}  // namespace qa
