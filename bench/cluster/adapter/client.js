'use strict';
// The relay benchmark's members against a cluster (bench/cluster/run.sh): each room is
// created on one node in turn, and each member connects to a node in turn as well, so most
// joins arrive at the wrong node and follow its move (a fresh connection with the ticket),
// as players behind a balancer do. Then every member sends its events on the room's node.
const WebSocket = require('ws');

const APP_ID = 'qagame2026party001';
const APP_KEY = process.env.QAGAME_APP_KEY || 'Qa7rT2mXc9LpW4nZ8bVy3KdH6sJf1GqE5uNw0RoA';
const EVENT_OK = Buffer.from('{"id":0,"ok":true}');
let nextUser = 0;
let nextNode = 0;

function ports(first) {
  return [String(first), ...(process.env.NODE_PORTS ? process.env.NODE_PORTS.split(',') : [])]
    .slice(0, Number(process.env.NODES || 1));
}

function open(address, memberIdx, onEvent, onClose) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(address, { perMessageDeflate: false });
    const waiting = new Map();
    let nextId = 1;
    let opened = false;
    const call = (op, fields) => new Promise((res) => {
      const id = nextId++;
      waiting.set(id, res);
      ws.send(JSON.stringify({ id, op, ...fields }));
    });
    ws.on('open', () => { opened = true; resolve({ ws, call }); });
    ws.on('error', (err) => { if (!opened) reject(err); });
    ws.on('message', (raw) => {
      if (raw.length === EVENT_OK.length && raw.equals(EVENT_OK)) return;
      const msg = JSON.parse(raw);
      if (msg.push === 'event') {
        const d = msg.data;
        onEvent(memberIdx, { r: d.r, s: d.s, n: d.n, w: d.w, t: Number(d.t), p: d.p });
      } else if (msg.id !== undefined && waiting.has(msg.id)) {
        const res = waiting.get(msg.id);
        waiting.delete(msg.id);
        res(msg);
      }
    });
    ws.on('close', (code) => { if (opened && !ws.moving) onClose(memberIdx, `close ${code}`); });
  });
}

function must(reply, what) {
  if (!reply.ok) throw new Error(`${what}: ${reply.code} ${reply.error}`);
  return reply;
}

// Connects at `address`, then joins (or creates) `roomName`, following a move once.
async function member(address, roomName, create, size, memberIdx, onEvent, onClose) {
  const userId = `c${process.pid}-${nextUser++}`;
  let m = await open(address, memberIdx, onEvent, onClose);
  const connected = must(await m.call('connect', { appId: APP_ID, appKey: APP_KEY, userId, gameVersion: '0.0.1' }), 'connect');
  if (create) {
    must(await m.call('create', { name: roomName, options: { maxPlayers: size } }), 'create');
    return m;
  }
  let reply = await m.call('join', { name: roomName });
  if (!reply.ok && reply.code === 4320) {
    m.ws.moving = true;
    m.ws.close();
    m = await open(reply.move.address, memberIdx, onEvent, onClose);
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
    await Promise.all(members.map((m) => m.call('ping', {})));
    return {
      members: members.map(({ ws }) => ({
        send: (ev) => ws.send(JSON.stringify({
          id: 0, op: 'event', code: 1, group: 1,
          data: { r: ev.r, s: ev.s, n: ev.n, w: ev.w, t: String(ev.t), p: ev.p },
        })),
      })),
      close: async () => { members.forEach(({ ws }) => ws.terminate()); },
    };
  },
};
