'use strict';
// The cost of a join through the directory: a member connected to node B joins a room of
// node A (the move, a new connection to A with the ticket, connect, join), against a join
// of a room on the node it is connected to. One join at a time; prints p50, p99 and max, and
// for the cross-node join the same of each step: the join that answers with the move (the
// directory's look-up), the new connection (TCP and WebSocket handshake), the connect with
// the ticket (redeemed in the directory) and the join there.
//   node join.js PORT_A PORT_B [joins]
const WebSocket = require('ws');

const [portA, portB, joinsArg] = process.argv.slice(2);
const joins = Number(joinsArg || 500);
const auth = { appId: 'qagame2026party001', appKey: process.env.QAGAME_APP_KEY || 'Qa7rT2mXc9LpW4nZ8bVy3KdH6sJf1GqE5uNw0RoA', gameVersion: '0.0.1' };

function open(port) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`ws://127.0.0.1:${port}/`, { perMessageDeflate: false });
    const waiting = new Map();
    let nextId = 1;
    ws.on('message', (raw) => {
      const msg = JSON.parse(raw);
      if (waiting.has(msg.id)) { waiting.get(msg.id)(msg); waiting.delete(msg.id); }
    });
    ws.on('open', () => resolve({
      ws,
      call: (op, fields = {}) => new Promise((res) => {
        const id = nextId++;
        waiting.set(id, res);
        ws.send(JSON.stringify({ id, op, ...fields }));
      }),
    }));
    ws.on('error', reject);
  });
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
const now = () => Number(process.hrtime.bigint()) / 1e6;
const figures = (took) => {
  const sorted = [...took].sort((a, b) => a - b);
  return `p50=${percentile(sorted, 0.5).toFixed(2)} ms p99=${percentile(sorted, 0.99).toFixed(2)} ms max=${sorted[sorted.length - 1].toFixed(2)} ms`;
};

async function measure(label, roomPort, joinPort) {
  const owner = await open(roomPort);
  await owner.call('connect', { ...auth, userId: `owner-${label}` });
  await owner.call('create', { name: `room-${label}`, options: { maxPlayers: 2 } });
  const took = [];
  const steps = { move: [], dial: [], ticket: [], join: [] };
  for (let i = 0; i < joins; i++) {
    const userId = `${label}-${i}`;
    let m = await open(joinPort);
    const token = (await m.call('connect', { ...auth, userId })).token;
    const began = now();
    let reply = await m.call('join', { name: `room-${label}` });
    if (reply.code === 4320) {
      const moved = now();
      m.ws.close();
      m = await open(reply.move.address.split(':').pop());
      const dialled = now();
      await m.call('connect', { ...auth, userId, token, ticket: reply.move.ticket });
      const connected = now();
      reply = await m.call('join', { name: reply.move.room });
      steps.move.push(moved - began);
      steps.dial.push(dialled - moved);
      steps.ticket.push(connected - dialled);
      steps.join.push(now() - connected);
    }
    took.push(now() - began);
    if (!reply.ok) throw new Error(`${label} join ${i}: ${reply.code} ${reply.error}`);
    await m.call('leave');
    m.ws.close();
  }
  owner.ws.close();
  console.log(`${label.padEnd(12)} joins=${joins} ${figures(took)}`);
  if (steps.move.length > 0) {
    for (const [step, t] of Object.entries(steps)) console.log(`  ${step.padEnd(10)} ${figures(t)}`);
  }
}

(async () => {
  await measure('same-node', portB, portB);
  await measure('cross-node', portA, portB);
  process.exit(0);
})().catch((e) => { console.error(e.message); process.exit(1); });
