#pragma once
// The operations of the protocol by name: each reads its fields (Validation.h), refuses
// whatever it does not know, and only then calls the registry. Each operation's entry in the
// table says, beside its handler, the lock it runs under (Scope): the state lock alone, or,
// for what touches the sender's room and nothing else, a shared hold with that room's lock.

#include <string_view>

#include "roomservice/PropertyMap.h"
#include "roomservice/Registry.h"
#include "roomservice/Room.h"
#include "roomservice/Validation.h"

namespace qa::roomd {

class Connection;
// What a request holds while it runs (Locking.h).
enum class Scope {
    room,   // the state lock shared, and the lock of the sender's room
    state,  // the state lock alone
};

class Operations {
public:
    Operations(Registry& registry, const Settings& settings);

    // The lock the operation needs: Scope::state for an unknown one, which is refused there.
    static Scope scopeOf(std::string_view op);
    // The body of the reply to one request, run under the lock scopeOf names or a stronger
    // one (`held`); throws RequestError to refuse it.
    Json run(Connection& connection, const Envelope& request, Scope held);

private:
    struct Entry;
    // The table of operations; null for a name that is none.
    static const Entry* entryOf(std::string_view op);

    Json connect(Connection& c, Fields& f) QA_REQUIRES(registry_.stateLock());
    Json create(Connection& c, Fields& f) QA_REQUIRES(registry_.stateLock());
    Json join(Connection& c, Fields& f) QA_REQUIRES(registry_.stateLock());
    Json joinRandom(Connection& c, Fields& f) QA_REQUIRES(registry_.stateLock());
    Json leave(Connection& c, Fields& f) QA_REQUIRES(registry_.stateLock());
    Json rejoin(Connection& c, Fields& f) QA_REQUIRES(registry_.stateLock());
    Json setRoomProps(Connection& c, Fields& f) QA_REQUIRES(registry_.stateLock());
    Json setPlayerProps(Connection& c, Fields& f) QA_REQUIRES_SHARED(registry_.stateLock());
    Json setOpen(Connection& c, Fields& f) QA_REQUIRES(registry_.stateLock());
    Json setVisible(Connection& c, Fields& f) QA_REQUIRES(registry_.stateLock());
    Json setMaxPlayers(Connection& c, Fields& f) QA_REQUIRES(registry_.stateLock());
    Json event(Connection& c, Fields& f) QA_REQUIRES_SHARED(registry_.stateLock());
    Json watch(Connection& c, Fields& f) QA_REQUIRES(registry_.stateLock());
    Json dismissWatcher(Connection& c, Fields& f) QA_REQUIRES(registry_.stateLock());
    Json ping(Connection& c, Fields& f) QA_REQUIRES_SHARED(registry_.stateLock());

    RoomOptions readOptions(Fields& f) const;
    PropertyMap changes(Fields& f) const;

    Registry& registry_;
    const Settings& settings_;
};

}  // namespace qa::roomd
