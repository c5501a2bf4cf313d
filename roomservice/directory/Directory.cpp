/*
 * Renders a refusal's move as JSON, leaving out "room" when it is empty.
 */
#include "roomservice/directory/Directory.h"

namespace qa::roomd {

Json Moved::json() const {
    Json move{{"address", move_.address}, {"ticket", move_.ticket}};
    if (!move_.room.empty()) {
        move["room"] = move_.room;
    }
    return move;
}

}  // namespace qa::roomd
