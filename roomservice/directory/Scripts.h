#pragma once
// The directory's Lua scripts. Redis runs each one whole before any other command, which is
// what settles races between nodes. Every key starts with the prefix given as ARGV[1]:
//   PREFIX node:ID        the node's public address; its lease (expires unless renewed)
//   PREFIX nodes          set of the node ids that have registered
//   PREFIX room:NAME      hash: node, order, ok ("1": visible, open, not full), l:KEY lobby values
//   PREFIX open           sorted set of the matchable rooms by creation order
//   PREFIX seq            creation counter
//   PREFIX user:ID        hash: node, token (SHA-256 of the session token)
//   PREFIX rooms-of:ID, users-of:ID   what a node registered, for clearing it up
//   PREFIX ticket:T       hash: user, token, node (the node it lets him into), from (the node
//                         that gave it); lives briefly
//   PREFIX ticket-of:ID   the user's one ticket: a new one spends the one before
// An entry whose node has no lease counts as free. ARGV[2] is always the calling node's id.

#include <string>

namespace qa::roomd::scripts {

// ARGV: prefix, node, name, ok, then pairs of lobby field and value. 0 when the name is held
// on a live node other than this one, else the room's creation order (kept when the room is
// registered again by its own node).
inline constexpr const char* kClaimRoom = R"(
local p, me, name = ARGV[1], ARGV[2], ARGV[3]
local key = p .. 'room:' .. name
local owner = redis.call('HGET', key, 'node')
if owner and owner ~= me and redis.call('EXISTS', p .. 'node:' .. owner) == 1 then return 0 end
local order
if owner == me then order = tonumber(redis.call('HGET', key, 'order')) end
if not order then order = redis.call('INCR', p .. 'seq') end
redis.call('DEL', key)
redis.call('HSET', key, 'node', me, 'order', order, 'ok', ARGV[4])
for i = 5, #ARGV, 2 do redis.call('HSET', key, ARGV[i], ARGV[i + 1]) end
if ARGV[4] == '1' then redis.call('ZADD', p .. 'open', order, name) else redis.call('ZREM', p .. 'open', name) end
redis.call('SADD', p .. 'rooms-of:' .. me, name)
return order
)";

// ARGV as kClaimRoom; changes the room only while this node holds it.
inline constexpr const char* kRoomChanged = R"(
local p, me, name = ARGV[1], ARGV[2], ARGV[3]
local key = p .. 'room:' .. name
if redis.call('HGET', key, 'node') ~= me then return 0 end
redis.call('HSET', key, 'ok', ARGV[4])
for i = 5, #ARGV, 2 do redis.call('HSET', key, ARGV[i], ARGV[i + 1]) end
if ARGV[4] == '1' then
  redis.call('ZADD', p .. 'open', tonumber(redis.call('HGET', key, 'order')), name)
else
  redis.call('ZREM', p .. 'open', name)
end
return 1
)";

// ARGV: prefix, node, name.
inline constexpr const char* kReleaseRoom = R"(
local p, me, name = ARGV[1], ARGV[2], ARGV[3]
local key = p .. 'room:' .. name
if redis.call('HGET', key, 'node') == me then
  redis.call('DEL', key)
  redis.call('ZREM', p .. 'open', name)
end
redis.call('SREM', p .. 'rooms-of:' .. me, name)
return 1
)";

// ARGV: prefix, node, user, token digest. 0 when the user id is held on another live node.
inline constexpr const char* kClaimUser = R"(
local p, me, user = ARGV[1], ARGV[2], ARGV[3]
local key = p .. 'user:' .. user
local owner = redis.call('HGET', key, 'node')
if owner and owner ~= me and redis.call('EXISTS', p .. 'node:' .. owner) == 1 then return 0 end
redis.call('HSET', key, 'node', me, 'token', ARGV[4])
redis.call('SADD', p .. 'users-of:' .. me, user)
return 1
)";

// ARGV: prefix, node, user.
inline constexpr const char* kReleaseUser = R"(
local p, me, user = ARGV[1], ARGV[2], ARGV[3]
local key = p .. 'user:' .. user
if redis.call('HGET', key, 'node') == me then redis.call('DEL', key) end
redis.call('SREM', p .. 'users-of:' .. me, user)
return 1
)";

// ARGV: prefix, node, ticket, user, token digest. Spends the ticket whatever it holds; 1 when
// it was this user's for this node, and the user is then this node's; 2 when a live node
// other than the one that gave it holds the user id now (he connected afresh there).
inline constexpr const char* kRedeem = R"(
local p, me, user = ARGV[1], ARGV[2], ARGV[4]
local ticket = p .. 'ticket:' .. ARGV[3]
local t = redis.call('HMGET', ticket, 'user', 'token', 'node', 'from')
redis.call('DEL', ticket)
if t[1] ~= user or t[2] ~= ARGV[5] or t[3] ~= me then return 0 end
redis.call('DEL', p .. 'ticket-of:' .. user)
local owner = redis.call('HGET', p .. 'user:' .. user, 'node')
if owner and owner ~= me and owner ~= t[4] and redis.call('EXISTS', p .. 'node:' .. owner) == 1 then return 2 end
redis.call('HSET', p .. 'user:' .. user, 'node', me, 'token', ARGV[5])
redis.call('SADD', p .. 'users-of:' .. me, user)
return 1
)";

// Opens the look-ups that hand out tickets. Their ARGV: prefix, node, ticket, user, token
// digest, ticket lifetime in ms, then their own. The address of a live node, after storing
// the ticket into it; nil for a node without a lease. A user holds one ticket at a time, so
// however often he asks, the tickets in Redis are at most one per user id.
inline constexpr const char* kIssue = R"(
local function issue(owner)
  local address = redis.call('GET', ARGV[1] .. 'node:' .. owner)
  if not address then return nil end
  local mine = ARGV[1] .. 'ticket-of:' .. ARGV[4]
  local before = redis.call('GET', mine)
  if before then redis.call('DEL', ARGV[1] .. 'ticket:' .. before) end
  local ticket = ARGV[1] .. 'ticket:' .. ARGV[3]
  redis.call('HSET', ticket, 'user', ARGV[4], 'token', ARGV[5], 'node', owner, 'from', ARGV[2])
  redis.call('PEXPIRE', ticket, ARGV[6])
  redis.call('SET', mine, ARGV[3], 'PX', ARGV[6])
  return address
end
)";

// ARGV[7]: the room's name. The address of the room's node when that is another live one.
inline const std::string kFindRoom = std::string(kIssue) + R"(
local owner = redis.call('HGET', ARGV[1] .. 'room:' .. ARGV[7], 'node')
if not owner or owner == ARGV[2] then return false end
return issue(owner)
)";

// The address of the user's node when another live node holds him with that token digest.
inline const std::string kLocateUser = std::string(kIssue) + R"(
local u = redis.call('HMGET', ARGV[1] .. 'user:' .. ARGV[4], 'node', 'token')
if not u[1] or u[1] == ARGV[2] or u[2] ~= ARGV[5] then return false end
return issue(u[1])
)";

// ARGV[7..]: pairs of lobby field and wanted value. The earliest-created matchable room on
// a live node whose fields hold the wanted values: {'here', name} on this node, else
// {address, name}; nil when none matches.
inline const std::string kPick = std::string(kIssue) + R"(
local p, me = ARGV[1], ARGV[2]
local fields, want = {'node', 'ok'}, {}
for i = 7, #ARGV, 2 do fields[#fields + 1] = ARGV[i]; want[#want + 1] = ARGV[i + 1] end
local alive = {}
for _, name in ipairs(redis.call('ZRANGE', p .. 'open', 0, -1)) do
  local f = redis.call('HMGET', p .. 'room:' .. name, unpack(fields))
  local node = f[1]
  if node and f[2] == '1' then
    if alive[node] == nil then alive[node] = node == me or redis.call('EXISTS', p .. 'node:' .. node) == 1 end
    local good = alive[node]
    for i = 1, #want do good = good and f[2 + i] == want[i] end
    if good then
      if node == me then return {'here', name} end
      local address = issue(node)
      if address then return {address, name} end
    end
  end
end
return false
)";

// ARGV: prefix, node, and a node to clear or '' for every node whose lease is gone. Deletes
// what those nodes registered (entries another node took over stay).
inline constexpr const char* kClear = R"(
local p = ARGV[1]
local function clear(node)
  for _, name in ipairs(redis.call('SMEMBERS', p .. 'rooms-of:' .. node)) do
    local key = p .. 'room:' .. name
    if redis.call('HGET', key, 'node') == node then redis.call('DEL', key); redis.call('ZREM', p .. 'open', name) end
  end
  for _, user in ipairs(redis.call('SMEMBERS', p .. 'users-of:' .. node)) do
    local key = p .. 'user:' .. user
    if redis.call('HGET', key, 'node') == node then redis.call('DEL', key) end
  end
  redis.call('DEL', p .. 'rooms-of:' .. node, p .. 'users-of:' .. node)
end
if ARGV[3] ~= '' then clear(ARGV[3]); return 1 end
local n = 0
for _, node in ipairs(redis.call('SMEMBERS', p .. 'nodes')) do
  if redis.call('EXISTS', p .. 'node:' .. node) == 0 then
    clear(node)
    redis.call('SREM', p .. 'nodes', node)
    n = n + 1
  end
end
return n
)";

}  // namespace qa::roomd::scripts
