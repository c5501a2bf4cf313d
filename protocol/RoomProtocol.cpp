/*
 * Copies the constant lobby key names, in order, into strings.
 */
#include "protocol/RoomProtocol.h"

namespace qa::protocol {

std::vector<std::string> lobbyKeys() { return {lobbyKeyNames.begin(), lobbyKeyNames.end()}; }

}  // namespace qa::protocol
