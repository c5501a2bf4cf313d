#pragma once
// The operations of the protocol by name: each reads its fields (Validation.h), refuses
// whatever it does not know, and only then calls the registry.

#include <string_view>

#include "roomservice/PropertyMap.h"
#include "roomservice/Room.h"
#include "roomservice/Validation.h"

namespace qa::roomd {

class Connection;
class Registry;

class Operations {
public:
    Operations(Registry& registry, const Settings& settings);

    // The body of the reply to one request; throws RequestError to refuse it.
    Json run(Connection& connection, const Envelope& request);

private:
    Json connect(Connection& c, Fields& f);
    Json create(Connection& c, Fields& f);
    Json join(Connection& c, Fields& f);
    Json joinRandom(Connection& c, Fields& f);
    Json leave(Connection& c, Fields& f);
    Json rejoin(Connection& c, Fields& f);
    Json setRoomProps(Connection& c, Fields& f);
    Json setPlayerProps(Connection& c, Fields& f);
    Json setOpen(Connection& c, Fields& f);
    Json setVisible(Connection& c, Fields& f);
    Json event(Connection& c, Fields& f);
    Json watch(Connection& c, Fields& f);
    Json dismissWatcher(Connection& c, Fields& f);
    Json ping(Connection& c, Fields& f);

    RoomOptions readOptions(Fields& f) const;
    PropertyMap changes(Fields& f) const;

    Registry& registry_;
    const Settings& settings_;
};

}  // namespace qa::roomd
