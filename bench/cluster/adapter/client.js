'use strict';
// The relay benchmark's members against a cluster (bench/cluster/run.sh): each room is
// created on one node in turn, and each member connects to a node in turn as well, so most
// joins arrive at the wrong node and follow its move (a fresh connection with the ticket),
// as players behind a balancer do. Then every member sends its events on the room's node.
const { APP_ID, APP_KEY, openMember, must, roomOf } = require('../../peers/adapters/qagame/members');

let nextUser = 0;
let nextNode = 0;

function ports(first) {
  return [String(first), ...(process.env.NODE_PORTS ? process.env.NODE_PORTS.split(',') : [])]
    .slice(0, Number(process.env.NODES || 1));
}

// Connects at `address`, then joins (or creates) `roomName`, following a move once.
async function member(address, roomName, create, size, memberIdx, onEvent, onClose) {
  const userId = `c${process.pid}-${nextUser++}`;
  let m = await openMember({ address, memberIdx, onEvent, onClose });
  const connected = must(await m.call('connect', { appId: APP_ID, appKey: APP_KEY, userId, gameVersion: '0.0.1' }), 'connect');
  if (create) {
    must(await m.call('create', { name: roomName, options: { maxPlayers: size } }), 'create');
    return m;
  }
  let reply = await m.call('join', { name: roomName });
  if (!reply.ok && reply.code === 4320) {
    m.ws.moving = true;
    m.ws.close();
    m = await openMember({ address: reply.move.address, memberIdx, onEvent, onClose });
    must(await m.call('connect', { appId: APP_ID, appKey: APP_KEY, userId, gameVersion: '0.0.1',
      token: connected.token, ticket: reply.move.ticket }), 'connect with ticket');
    reply = await m.call('join', { name: reply.move.room });
  }
  must(reply, 'join');
  return m;
}

module.exports = {
  async openRoom({ host, port, roomName, size, onEvent, onClose }) {
    const list = ports(port);
    const home = list[nextNode++ % list.length];
    const members = [];
    for (let i = 0; i < size; i++) {
      const at = i === 0 ? home : list[(nextNode + i) % list.length];
      members.push(await member(`ws://${host}:${at}/`, roomName, i === 0, size, i, onEvent, onClose));
    }
    return roomOf(members);
  },
};
