/*
 * Keeps a node's user ids and rooms registered in Redis and asks Redis about those of other nodes.
 * Look-ups and claims take the link lock, run one Lua script and wait for its answer; changes
 * update the local records and join a queue, which the next script call or a task on the server's
 * thread sends. A keeper thread with its own connection renews the lease and, after a failure,
 * probes until a recovery can be posted that rebuilds the node's entries from the records. Where
 * both locks are needed, linkMutex_ is taken before recordsMutex_.
 */
#include "roomservice/directory/RedisDirectory.h"

#include <algorithm>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fmt/format.h>
#include <hiredis/hiredis.h>
#include <boost/asio/post.hpp>

#include "roomservice/Log.h"
#include "roomservice/Metrics.h"
#include "roomservice/Room.h"
#include "roomservice/directory/Scripts.h"

namespace qa::roomd {
namespace {

constexpr const char* kPrefix = "qagame:";
// How long a move's ticket may wait for the client at the other node.
constexpr std::chrono::milliseconds kTicketLifetime{30000};
// How often the keeper looks for Redis while it is down.
constexpr std::chrono::milliseconds kProbeInterval{500};
// With a lease of 10 s the keeper renews every 2 s, so a few late or missed renewals do not yet
// cost the node its entries.
constexpr int kRenewalsPerLease = 5;

// Two lower-case digits per byte, leading zero kept: the bytes 0x0a 0xff give "0aff".
std::string hex(const unsigned char* bytes, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += fmt::format("{:02x}", bytes[i]);
    }
    return out;
}

// The result is twice as long as `bytes`: 16 bytes give 32 characters. More than 32 bytes, or a
// generator that fails, throws rather than returning something guessable.
std::string randomHex(std::size_t bytes) {
    unsigned char buffer[32];
    if (bytes > sizeof buffer || RAND_bytes(buffer, static_cast<int>(bytes)) != 1) {
        throw std::runtime_error("no random bytes for the directory");
    }
    return hex(buffer, bytes);
}

// Only a digest of a session token leaves the node: whoever reads Redis cannot resume anyone.
std::string digest(const std::string& token) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(token.data(), token.size(), out, &size, EVP_sha256(), nullptr);
    return hex(out, size);
}

// The leading letter keeps the types apart: true, the number 1 and the text "1" become "b1", "i1"
// and "s1". recordOf and pickRoom both encode through here, so a room's properties and a match
// request can be compared as plain strings. A further type in Value needs a branch of its own, or
// std::get throws.
std::string encode(const Value& value) {
    if (const bool* b = std::get_if<bool>(&value)) {
        return *b ? "b1" : "b0";
    }
    if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
        return fmt::format("i{}", *i);
    }
    return "s" + std::get<std::string>(value);
}

// Both the shared link and the keeper's own are built from this, so they reach the same Redis in
// the same way. Naming a CA or a certificate file turns TLS on even when the address does not ask
// for it.
RedisEndpoint endpointOf(const ClusterSettings& s) {
    RedisEndpoint e = parseRedisAddress(s.address);
    e.tls = e.tls || !s.tlsCaFile.empty() || !s.tlsCertFile.empty();
    e.user = s.user;
    e.password = s.password;
    e.caFile = s.tlsCaFile;
    e.certFile = s.tlsCertFile;
    e.keyFile = s.tlsKeyFile;
    return e;
}

// Takes the length from the reply, so a NUL byte inside does not cut it short. hiredis sets `str`
// only for textual replies, so the type must be known before the call.
std::string text(const redisReply& r) { return std::string(r.str, r.len); }

RequestError unavailable() {
    return RequestError(ErrorCode::DirectoryUnavailable, "the room directory is unavailable: try again later");
}

}  // namespace

// The node id is 16 random hex digits drawn anew for each object, so a restarted node is a new one
// to Redis and its former entries belong to the old id. The keeper thread does not run until
// start().
RedisDirectory::RedisDirectory(const ClusterSettings& settings, boost::asio::io_context& server, Metrics& metrics)
    : settings_(settings),
      nodeId_(randomHex(8)),
      server_(server),
      metrics_(metrics),
      link_(endpointOf(settings), settings.deadline) {}

// A std::thread destroyed while joinable ends the process, so the keeper must be joined here if
// nobody called stop() before; a second stop() returns at once.
RedisDirectory::~RedisDirectory() { stop(); }

// A lobby key for which the room has no property is left out. A property "map" with the text
// "dust" becomes the pair "l:map", "sdust".
RedisDirectory::RoomRecord RedisDirectory::recordOf(const Room& room) {
    RoomRecord r;
    r.matchable = room.options().visible && room.options().open && !room.full("");
    for (const std::string& key : room.options().lobbyKeys) {
        if (const Value* v = room.props().find(key)) {
            r.lobby.emplace_back("l:" + key, encode(*v));
        }
    }
    return r;
}

void RedisDirectory::start(std::string publicAddress) {
    // Set before the keeper exists and not changed afterwards, which is why the keeper and the
    // recovery read it without a lock.
    address_ = std::move(publicAddress);
    Hold link(linkMutex_);
    log().info("cluster node {} at {}, directory {}", nodeId_, address_, link_.endpoint().describe());
    try {
        auto replies = link_.pipeline(
            {{"SET", kPrefix + std::string("node:") + nodeId_, address_, "PX", std::to_string(settings_.lease.count())},
             {"SADD", kPrefix + std::string("nodes"), nodeId_}});
        for (const RedisReply& reply : replies) {
            // A refusal ends the start with an exception; another error reply only marks the
            // directory down, and the node runs on with the keeper probing.
            if (isRefusal(*reply)) {
                throw RedisRefused(
                    fmt::format("{} refused this node: {}", link_.endpoint().describe(), logText(text(*reply))));
            }
            if (reply->type == REDIS_REPLY_ERROR) {
                markDown(logText(text(*reply)));
            }
        }
    } catch (const RedisRefused& e) {
        // Only the operator can mend this: a node that started would refuse every player.
        throw std::runtime_error(
            fmt::format("the room directory {} (set [cluster] user and password, or "
                        "QAGAME_REDIS_PASSWORD)",
                        e.what()));
    } catch (const RedisError& e) {
        markDown(e.what());
    }
    // Started in the down state too, since the keeper is what finds Redis again.
    keeper_ = std::thread([this] { keep(); });
}

void RedisDirectory::stop() {
    {
        // `stopping_` is set under the mutex the keeper waits with, so the wake below cannot slip
        // in between its test and its sleep.
        std::lock_guard lock(keeperMutex_);
        if (stopping_ || !keeper_.joinable()) {
            return;
        }
        stopping_ = true;
    }
    keeperWake_.notify_all();
    // Joined with keeperMutex_ released, because the keeper has to take it again to leave its
    // loop.
    keeper_.join();
    if (down_) {
        return;  // the lease runs out by itself
    }
    Hold link(linkMutex_);
    try {
        // The node id goes in twice: once in the place eval() gives it, once to name the node
        // whose entries are cleared.
        link_.pipeline({{"EVAL", scripts::kClear, "0", kPrefix, nodeId_, nodeId_},
                        {"DEL", kPrefix + std::string("node:") + nodeId_},
                        {"SREM", kPrefix + std::string("nodes"), nodeId_}});
    } catch (const RedisError& e) {
        log().warn("could not give up this node's directory entries ({}); they free up with its lease", e.what());
    }
}

void RedisDirectory::markDown(const std::string& why) {
    // The exchange lets only the caller that turns the flag log and wake the keeper; failures seen
    // by other threads meanwhile stay silent.
    if (!down_.exchange(true)) {
        metrics_.directoryUp = 0;
        log().error("room directory unavailable: {}", why);
        // The keeper probes at once rather than at its next renewal: a blip ends in a moment.
        { std::lock_guard lock(keeperMutex_); }
        // Because keeperMutex_ was taken once after `down_` was set, the keeper is either already
        // waiting or will still see the new value, so the wake is not lost. The caller must not
        // hold that mutex.
        keeperWake_.notify_all();
    }
}

// The "0" says that no keys follow, so Lua sees everything as ARGV: the prefix is ARGV[1], the
// node id ARGV[2], and `args` begin at ARGV[3].
std::vector<std::string> RedisDirectory::eval(const char* script, std::vector<std::string> args) const {
    std::vector<std::string> command{"EVAL", script, "0", kPrefix, nodeId_};
    command.insert(command.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
    return command;
}

RedisReply RedisDirectory::run(const char* script, std::vector<std::string> args, std::initializer_list<int> shapes) {
    // Refused before the link is touched, so a player does not wait out the deadline while Redis
    // is known to be down.
    if (down_) {
        throw unavailable();
    }
    auto began = std::chrono::steady_clock::now();
    try {
        // The replies owed to changes told before come first, then those of the changes
        // queued since.
        std::vector<std::vector<std::string>> commands = takeUnsent();
        // The script goes last, so its reply is the last one whatever number of queued changes
        // precede it; an error reply to one of those is logged and does not fail this call.
        commands.push_back(eval(script, std::move(args)));
        // If this throws, the changes just taken are gone from the queue, but the records already
        // hold their effect and the recovery writes from those.
        std::vector<RedisReply> replies = link_.pipeline(commands);
        metrics_.directoryCall(std::chrono::steady_clock::now() - began, false);
        logFailedScripts(replies);
        const redisReply& last = *replies.back();
        // Callers read `integer`, `str` or `element` straight from the reply, which is valid only
        // for the types they listed.
        if (std::find(shapes.begin(), shapes.end(), last.type) == shapes.end()) {
            // Whatever answered is no directory of ours, or a sick one: no player's fault.
            markDown(last.type == REDIS_REPLY_ERROR
                         ? logText(text(last))
                         : fmt::format("a directory call got a reply of type {}", last.type));
            throw unavailable();
        }
        return std::move(replies.back());
    } catch (const RedisError& e) {
        metrics_.directoryCall(std::chrono::steady_clock::now() - began, true);
        markDown(e.what());
        throw unavailable();
    }
}

void RedisDirectory::logFailedScripts(const std::vector<RedisReply>& replies) const {
    for (const RedisReply& reply : replies) {
        if (reply->type == REDIS_REPLY_ERROR) {
            // A script error is our fault, not Redis's: say why.
            log().error("room directory script failed: {}", logText(text(*reply)));
        }
    }
}

// A change is queued, to be written by whoever next holds the link, and its reply is read
// later: the request that caused it (under the state lock) waits for nothing.
// While the directory is down the recovery writes the change from the records, unless it
// has already read them: then the change waits for it.
void RedisDirectory::tell(const char* script, std::vector<std::string> args) {
    if (down_ && !recovering_) {
        return;
    }
    unsent_.push_back(eval(script, std::move(args)));
    // `flushing_` keeps it to one posted flush, so several changes made before it runs go out
    // together. While down nothing is posted; recover() does that at its end.
    if (!down_ && !std::exchange(flushing_, true)) {
        boost::asio::post(server_, [this] { flush(); });
    }
}

std::vector<std::vector<std::string>> RedisDirectory::takeUnsent() {
    Hold records(recordsMutex_);
    // Cleared even when run() takes the queue ahead of a posted flush: that flush finds nothing to
    // do, and the next change posts a new one.
    flushing_ = false;
    return std::exchange(unsent_, {});
}

void RedisDirectory::flush() {
    Hold link(linkMutex_);
    // Tested with the link held, so a recovery is either finished or has not begun.
    if (down_) {
        Hold records(recordsMutex_);
        flushing_ = false;  // the recovery sends what waits
        return;
    }
    std::vector<std::vector<std::string>> commands = takeUnsent();
    if (commands.empty()) {
        return;
    }
    auto began = std::chrono::steady_clock::now();
    try {
        // Only writes. The replies stay owed on the link until collectTold or the next run() reads
        // them.
        link_.send(commands);
    } catch (const RedisError& e) {
        metrics_.directoryCall(std::chrono::steady_clock::now() - began, true);
        markDown(e.what());
        return;
    }
    // A collectTold already posted will read these replies as well. `toldAt_` then keeps the time
    // of the earlier send, so the deadline counts from the oldest reply owed.
    if (!collecting_) {
        collecting_ = true;
        toldAt_ = began;
        collectLater();
    }
}

void RedisDirectory::collectLater() {
    boost::asio::post(server_, [this] { collectTold(); });
}

// Reads what the told changes are owed once Redis has answered, looking again after the
// server thread's other work until then; past the deadline the read waits, and fails.
void RedisDirectory::collectTold() {
    Hold link(linkMutex_);
    // Nothing is owed when a run() has read the replies in the meantime. Clearing the flag lets
    // the next flush start a new round.
    if (link_.owed() == 0 || down_) {
        collecting_ = false;
        return;
    }
    if (!link_.answered() && std::chrono::steady_clock::now() - toldAt_ < settings_.deadline) {
        collectLater();
        return;
    }
    collecting_ = false;
    try {
        logFailedScripts(link_.collect());
    } catch (const RedisError& e) {
        markDown(e.what());
    }
}

void RedisDirectory::claimUser(const std::string& userId, const std::string& token) {
    std::string token256 = digest(token);
    Hold link(linkMutex_);
    if (run(scripts::kClaimUser, {userId, token256}, {REDIS_REPLY_INTEGER})->integer == 0) {
        throw RequestError(ErrorCode::UserIdInUse,
                           fmt::format("user id {} is already connected to another node", userId));
    }
    // Recorded only once Redis has granted the claim, and with the link still held: a recovery
    // needs the link, so it cannot clear the node's entries between the grant and this record and
    // leave the user out.
    Hold records(recordsMutex_);
    users_[userId] = token256;
}

// Puts four arguments in front of those already there: findRoom's {name} becomes {ticket, user id,
// token digest, "30000", name}. The ticket is made here and travels with the look-up, so a move
// needs no second call.
std::string RedisDirectory::ticketFor(const Identity& who, std::vector<std::string>& args) const {
    std::string ticket = randomHex(16);
    args.insert(args.begin(), {ticket, who.userId, digest(who.token), std::to_string(kTicketLifetime.count())});
    return ticket;
}

Move RedisDirectory::moveFrom(const RedisReply& reply, const std::string& ticket, const std::string& room) const {
    return Move{text(*reply), ticket, room};
}

Move RedisDirectory::locateUser(const std::string& userId, const std::string& token) {
    std::vector<std::string> args;
    // Only the user id and the token are filled in, since ticketFor reads nothing else of an
    // Identity.
    std::string ticket = ticketFor(Identity{userId, token, nullptr, nullptr, nullptr, {}}, args);
    Hold link(linkMutex_);
    RedisReply reply = run(scripts::kLocateUser.c_str(), std::move(args), {REDIS_REPLY_STRING, REDIS_REPLY_NIL});
    if (reply->type != REDIS_REPLY_STRING) {
        throw RequestError(ErrorCode::BadToken, "wrong or expired session token");
    }
    return moveFrom(reply, ticket, "");
}

void RedisDirectory::redeemTicket(const std::string& ticket, const std::string& userId, const std::string& token) {
    std::string token256 = digest(token);
    Hold link(linkMutex_);
    // 1 means the user is now this node's, 2 that he was claimed afresh elsewhere; any other
    // number is treated as a bad ticket.
    long long redeemed = run(scripts::kRedeem, {ticket, userId, token256}, {REDIS_REPLY_INTEGER})->integer;
    if (redeemed == 2) {
        throw RequestError(ErrorCode::UserIdInUse,
                           fmt::format("user id {} has connected to another node since the move", userId));
    }
    if (redeemed != 1) {
        throw RequestError(ErrorCode::BadToken, "wrong, spent or expired ticket");
    }
    Hold records(recordsMutex_);
    users_[userId] = token256;
}

void RedisDirectory::releaseUser(const std::string& userId) {
    Hold records(recordsMutex_);
    // A user who was not recorded, for instance after a refused claim, sends nothing. The record
    // goes even while the directory is down, so the recovery does not register him again.
    if (users_.erase(userId) != 0) {
        tell(scripts::kReleaseUser, {userId});
    }
}

// A flat list for the room scripts: an open room "r1" with the pair "l:map", "sdust" gives {"r1",
// "1", "l:map", "sdust"}. Claim, change and recovery share it, so a new field here must suit both
// kClaimRoom and kRoomChanged.
std::vector<std::string> RedisDirectory::claimArgs(const std::string& name, const RoomRecord& record) const {
    std::vector<std::string> args{name, record.matchable ? "1" : "0"};
    for (const auto& [field, value] : record.lobby) {
        args.push_back(field);
        args.push_back(value);
    }
    return args;
}

void RedisDirectory::claimRoom(const Room& room) {
    RoomRecord record = recordOf(room);
    Hold link(linkMutex_);
    if (run(scripts::kClaimRoom, claimArgs(room.name(), record), {REDIS_REPLY_INTEGER})->integer == 0) {
        throw RequestError(ErrorCode::NameTaken, fmt::format("room name \"{}\" is taken on another node", room.name()));
    }
    // As in claimUser, the link is held until the record stands, so a recovery cannot miss the
    // room.
    Hold records(recordsMutex_);
    rooms_[room.name()] = std::move(record);
}

void RedisDirectory::roomChanged(const Room& room) {
    Hold records(recordsMutex_);
    auto it = rooms_.find(room.name());
    // A room whose claim has not been granted has no record, and its changes are not sent.
    if (it == rooms_.end()) {
        return;
    }
    RoomRecord record = recordOf(room);
    // Spares Redis the changes it would not notice: a join that leaves the room short of full
    // gives an equal record, while the one that fills it turns `matchable` to false and is sent.
    if (record == it->second) {
        return;
    }
    // Updated before tell(), which may drop the command while the directory is down; the recovery
    // then writes this newer state.
    it->second = record;
    tell(scripts::kRoomChanged, claimArgs(room.name(), record));
}

void RedisDirectory::releaseRoom(const std::string& name) {
    Hold records(recordsMutex_);
    if (rooms_.erase(name) != 0) {
        tell(scripts::kReleaseRoom, {name});
    }
}

std::optional<Move> RedisDirectory::findRoom(const std::string& name, const Identity& who) {
    std::vector<std::string> args{name};
    std::string ticket = ticketFor(who, args);
    Hold link(linkMutex_);
    RedisReply reply = run(scripts::kFindRoom.c_str(), std::move(args), {REDIS_REPLY_STRING, REDIS_REPLY_NIL});
    if (reply->type != REDIS_REPLY_STRING) {
        return std::nullopt;
    }
    return moveFrom(reply, ticket, name);
}

// Always returns a value, since nullopt would tell the caller that this node alone decides. A nil
// reply leaves both members empty: no room matches.
std::optional<RoomPick> RedisDirectory::pickRoom(const PropertyMap& match, const Identity& who) {
    std::vector<std::string> args;
    for (const auto& [key, value] : match) {
        args.push_back("l:" + key);
        args.push_back(encode(value));
    }
    std::string ticket = ticketFor(who, args);
    Hold link(linkMutex_);
    RedisReply reply = run(scripts::kPick.c_str(), std::move(args), {REDIS_REPLY_ARRAY, REDIS_REPLY_NIL});
    RoomPick pick;
    if (reply->type == REDIS_REPLY_ARRAY) {
        // run() has checked only the outer type, so the two elements are checked here before they
        // are read as text.
        if (reply->elements != 2 || reply->element[0]->type != REDIS_REPLY_STRING ||
            reply->element[1]->type != REDIS_REPLY_STRING) {
            markDown("random matching got a reply of the wrong shape");
            throw unavailable();
        }
        std::string where = text(*reply->element[0]);
        std::string name = text(*reply->element[1]);
        // The first element is either the word "here" or another node's address; only in the
        // second case is the ticket passed on.
        if (where == "here") {
            pick.here = name;
        } else {
            pick.elsewhere = Move{where, ticket, name};
        }
    }
    return pick;
}

// The keeper: renews the lease, clears up after nodes whose lease ran out, and while the
// directory is down looks for Redis until it answers again.
void RedisDirectory::keep() {
    // A connection of its own, so a renewal does not queue behind the players' calls for
    // linkMutex_.
    RedisLink link(endpointOf(settings_), settings_.deadline);
    std::unique_lock lock(keeperMutex_);
    while (!stopping_) {
        bool wasDown = down_;
        auto pause = wasDown ? kProbeInterval : settings_.lease / kRenewalsPerLease;
        // Waking on a change of `down_` cuts the long pause short after a failure: the next tick
        // probes instead of waiting for the renewal time.
        keeperWake_.wait_for(lock, pause, [this, wasDown] { return stopping_ || down_ != wasDown; });
        if (stopping_) {
            break;
        }
        // Released for the tick, as keeperTick may call markDown, which takes this mutex itself,
        // and stop() must be able to get it while Redis is slow.
        lock.unlock();
        keeperTick(link);
        lock.lock();
    }
}

void RedisDirectory::keeperTick(RedisLink& link) {
    try {
        if (down_) {
            // A script, not a PING: a Redis that answers one but refuses the other is no use.
            RedisReply probe = link.command({"EVAL", "return 1", "0"});
            if (probe->type != REDIS_REPLY_INTEGER || probe->integer != 1) {
                throw RedisError(probe->type == REDIS_REPLY_ERROR ? logText(text(*probe))
                                                                  : "the probe got a wrong reply");
            }
            // `down_` stays set until the recovery has put the entries back; an answering Redis
            // alone does not reopen the directory.
            requestRecovery();
            return;
        }
        // XX renews the lease only if its key still exists. Once it has lapsed, other nodes may
        // have taken this node's names, so simply setting it again would be wrong; the nil reply
        // leads to a full recovery instead.
        auto replies = link.pipeline({{"SET", kPrefix + std::string("node:") + nodeId_, address_, "PX",
                                       std::to_string(settings_.lease.count()), "XX"},
                                      {"EVAL", scripts::kClear, "0", kPrefix, nodeId_, ""}});
        for (const RedisReply& reply : replies) {
            if (reply->type == REDIS_REPLY_ERROR) {
                markDown(logText(text(*reply)));
                return;
            }
        }
        if (replies[0]->type == REDIS_REPLY_NIL) {
            markDown("the directory has lost this node's entries (Redis restarted empty, or the lease ran out)");
            requestRecovery();
        }
    } catch (const RedisError& e) {
        markDown(e.what());
    }
}

void RedisDirectory::requestRecovery() {
    // The keeper may probe again before the server's thread gets to the recovery; the exchange
    // keeps a second one from being posted. The flag also makes tell() queue changes, and it is
    // cleared after a failed attempt so that the next probe can ask again.
    if (!recovering_.exchange(true)) {
        boost::asio::post(server_, [this] {
            recover();
            recovering_ = false;
        });
    }
}

// Everything this node holds goes back into the directory in one transaction, over what
// Redis may still hold of it. Claims wait meanwhile (the link is held), and changes queue.
void RedisDirectory::recover() {
    Hold link(linkMutex_);
    // Inside MULTI and EXEC no other client's command runs between the clearing and the new
    // claims, so no other node can grab a name in the gap. SET has no XX here, as the lease may be
    // gone.
    std::vector<std::vector<std::string>> commands{
        {"MULTI"},
        {"EVAL", scripts::kClear, "0", kPrefix, nodeId_, nodeId_},
        {"SET", kPrefix + std::string("node:") + nodeId_, address_, "PX", std::to_string(settings_.lease.count())},
        {"SADD", kPrefix + std::string("nodes"), nodeId_}};
    std::size_t roomCount = 0;
    std::size_t userCount = 0;
    {
        // One hold covers emptying the queue and copying the records: a change made before it is
        // in the copy, and one made after it lands in the queue and goes out later.
        Hold records(recordsMutex_);
        unsent_.clear();  // what they changed is in the records
        for (const auto& [name, record] : rooms_) {
            std::vector<std::string> c{"EVAL", scripts::kClaimRoom, "0", kPrefix, nodeId_};
            for (auto& a : claimArgs(name, record)) {
                c.push_back(std::move(a));
            }
            commands.push_back(std::move(c));
        }
        for (const auto& [user, token] : users_) {
            // `token` is already the digest, so it is sent as it stands.
            commands.push_back({"EVAL", scripts::kClaimUser, "0", kPrefix, nodeId_, user, token});
        }
        roomCount = rooms_.size();
        userCount = users_.size();
    }
    commands.push_back({"EXEC"});
    try {
        // A fresh connection, so that a reply still owed to an earlier command cannot be taken for
        // one of these.
        link_.disconnect();
        auto replies = link_.pipeline(commands);
        const redisReply& exec = *replies.back();
        // EXEC answers with one result per command between MULTI and itself. Two rooms and three
        // users make 10 commands and so 8 results.
        if (exec.type != REDIS_REPLY_ARRAY || exec.elements != commands.size() - 2) {
            throw RedisError("the re-registration was not applied");
        }
        // Redis carries on with a transaction when one of its commands fails, so each result has
        // to be looked at.
        for (std::size_t i = 0; i < exec.elements; ++i) {
            if (exec.element[i]->type == REDIS_REPLY_ERROR) {
                throw RedisError("the re-registration failed: " + logText(text(*exec.element[i])));
            }
        }
        std::size_t lost = 0;
        // Results 0 to 2 belong to the clearing, SET and SADD; with two rooms and three users the
        // claims are 3 to 7. A 0 among them is a name or user id that another node holds now.
        for (std::size_t i = 3; i < 3 + roomCount + userCount && i < exec.elements; ++i) {
            lost += exec.element[i]->type == REDIS_REPLY_INTEGER && exec.element[i]->integer == 0 ? 1 : 0;
        }
        // Set with the link still held, so claims waiting for it find the directory open and its
        // entries complete.
        down_ = false;
        metrics_.directoryUp = 1;
        log().info("room directory available again: re-registered {} rooms and {} users{}", roomCount, userCount,
                   lost ? fmt::format(", {} of them taken meanwhile by another node", lost) : "");
    } catch (const RedisError& e) {
        log().debug("room directory not back yet: {}", e.what());
        return;
    }
    // The changes made while the transaction ran go out after it.
    Hold records(recordsMutex_);
    // tell() posted no flush while `down_` was set, so it is done here, unless a change since then
    // has already posted one.
    if (!unsent_.empty() && !std::exchange(flushing_, true)) {
        boost::asio::post(server_, [this] { flush(); });
    }
}

}  // namespace qa::roomd
