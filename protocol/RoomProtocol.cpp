/*
 * Builds the lobby keys from the bank table, so a row added there appears here too.
 */
#include "protocol/RoomProtocol.h"

#include "questions/Banks.h"

namespace qa::protocol {

std::vector<std::string> lobbyKeys() {
    std::vector<std::string> keys{room::Size};
    for (const auto& bank : banks) keys.emplace_back(bank.lobbyKey);
    keys.emplace_back(room::isCoupleRoom);
    return keys;
}

}  // namespace qa::protocol
