'use strict';
// One soak generator process. It owns whole rooms, so every sender and every receiver of
// an event share one process: each event is tracked until every member that was in the room
// when it was sent has it, and then forgotten. Rooms live a while, lose and gain members,
// close, and are replaced by new rooms under new names; the server lets the closed ones
// expire.
const { performance } = require('perf_hooks');
const WebSocket = require('ws');
const { Histogram } = require('../loadgen/histogram');

const cfg = JSON.parse(process.env.SOAK_WORKER_CONFIG);
const APP_ID = 'qagame2026party001';
const APP_KEY = process.env.QAGAME_APP_KEY || 'Qa7rT2mXc9LpW4nZ8bVy3KdH6sJf1GqE5uNw0RoA';
const EVENT_OK = Buffer.from('{"id":0,"ok":true}');
// A member that is about to leave is expected by no new event, and waits (this long at
// most) until it has every event that did expect it.
const LEAVE_WAIT_MS = 15000;
// An event not delivered to every expected member by then is lost; one that comes later
// still is counted as late, apart.
const LOST_AFTER_MS = 30000;

let nextMember = 0;
let nextRoom = 0;
let phase = 'run'; // run -> drain -> closing
const pending = new Map(); // `${sender}:${n}` -> { sentAt, waiting: Set of members }
const declaredLost = new Set(); // keys of events counted lost, so a late one is told apart
const rooms = new Set();

function freshMinute() {
  return {
    sent: 0, delivered: 0, lost: 0, late: 0, duplicated: 0, reordered: 0, unexpected: 0,
    refused: 0, disconnects: 0, openErrors: 0, roomsOpened: 0, roomsClosed: 0, joins: 0, leaves: 0,
    hist: new Histogram(), firstError: null,
  };
}
let minute = freshMinute();

function noteError(kind, text) {
  minute[kind] += 1;
  if (!minute.firstError) minute.firstError = `${kind}: ${text}`;
}

const rand = (lo, hi) => lo + Math.random() * (hi - lo);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class Member {
  constructor(room) {
    this.room = room;
    this.serial = cfg.memberBase + nextMember++;
    this.state = 'opening'; // opening -> in -> leaving -> gone
    this.seq = 0;
    this.lastSeen = new Map(); // sender serial -> last n
    this.owed = 0; // pending events that expect this member
    this.waiting = new Map();
    this.nextId = 1;
  }

  open() {
    return new Promise((resolve, reject) => {
      const ws = new WebSocket(`ws://${cfg.host}:${cfg.port}/`, { perMessageDeflate: false });
      this.ws = ws;
      ws.on('open', resolve);
      ws.on('error', (err) => { if (this.state === 'opening') reject(err); });
      ws.on('message', (raw) => this.onMessage(raw));
      ws.on('close', (code) => {
        if (this.state === 'opening') reject(new Error(`closed ${code} before open`));
        else if (this.state !== 'gone' && phase !== 'closing') noteError('disconnects', `member ${this.serial}: close ${code}`);
        for (const w of this.waiting.values()) w.rej(new Error(`closed ${code}`));
        this.waiting.clear();
      });
    });
  }

  request(op, fields) {
    return new Promise((res, rej) => {
      const id = this.nextId++;
      this.waiting.set(id, { res, rej });
      this.ws.send(JSON.stringify({ id, op, ...fields }));
    });
  }

  onMessage(raw) {
    if (raw.length === EVENT_OK.length && raw.equals(EVENT_OK)) return;
    const msg = JSON.parse(raw);
    if (msg.push === 'event') { this.onEvent(msg.data); return; }
    if (msg.push) return; // playerJoined, playerLeft, masterChanged: membership is tracked here
    const w = this.waiting.get(msg.id);
    if (w) {
      this.waiting.delete(msg.id);
      if (msg.ok) w.res(msg); else w.rej(new Error(`${msg.code} ${msg.error}`));
    } else if (msg.ok === false) {
      noteError('refused', `${msg.code} ${msg.error}`);
    }
  }

  onEvent(d) {
    const now = performance.now();
    const last = this.lastSeen.has(d.k) ? this.lastSeen.get(d.k) : -1;
    if (d.n === last) { noteError('duplicated', `member ${this.serial} got ${d.k}:${d.n} twice`); return; }
    if (d.n < last) { noteError('reordered', `member ${this.serial} got ${d.k}:${d.n} after ${last}`); return; }
    this.lastSeen.set(d.k, d.n);
    const key = `${d.k}:${d.n}`;
    const entry = pending.get(key);
    if (!entry || !entry.waiting.delete(this)) {
      if (declaredLost.has(key)) minute.late += 1;
      else minute.unexpected += 1; // sent while this member was joining or about to leave
      return;
    }
    this.owed -= 1;
    if (entry.waiting.size === 0) pending.delete(key);
    minute.delivered += 1;
    minute.hist.record((now - Number(d.t)) * 1000);
  }

  sendEvent() {
    const expected = new Set();
    for (const m of this.room.members) {
      if (m.state === 'in') { expected.add(m); m.owed += 1; }
    }
    const n = this.seq++;
    pending.set(`${this.serial}:${n}`, { sentAt: performance.now(), waiting: expected });
    this.ws.send(JSON.stringify({
      id: 0, op: 'event', code: 1, group: 1,
      data: { k: this.serial, n, t: String(performance.now()), p: cfg.pad },
    }));
    minute.sent += 1;
  }

  async enter(create) {
    await this.open();
    await this.request('connect', { appId: APP_ID, appKey: APP_KEY, userId: `s${this.serial}`, gameVersion: '0.0.1' });
    if (create) {
      await this.request('create', { name: this.room.name, options: { maxPlayers: cfg.size, emptyRoomTtl: cfg.emptyTtl } });
    } else {
      await this.request('join', { name: this.room.name });
    }
    // The server ran the join before its reply: every event sent from now on reaches us.
    this.state = 'in';
    this.nextDue = performance.now() + Math.random() * cfg.interval;
  }

  async leave() {
    this.state = 'leaving';
    const until = performance.now() + LEAVE_WAIT_MS;
    while (this.owed > 0 && performance.now() < until) await sleep(50);
    try { await this.request('leave', {}); } catch (err) { noteError('refused', `leave: ${err.message}`); }
    this.state = 'gone';
    this.ws.close();
    minute.leaves += 1;
  }
}

class Room {
  constructor() {
    this.name = `soak-${cfg.runTag}-${cfg.worker}-${nextRoom++}`;
    this.members = [];
  }

  async open() {
    for (let i = 0; i < cfg.size; i++) {
      const m = new Member(this);
      this.members.push(m);
      await m.enter(i === 0);
    }
    minute.roomsOpened += 1;
  }

  // One member (never the creator) goes, and a newcomer takes his place.
  async churn() {
    const goers = this.members.filter((m, i) => i > 0 && m.state === 'in');
    if (!goers.length) return;
    const goer = goers[Math.floor(Math.random() * goers.length)];
    await goer.leave();
    this.members = this.members.filter((m) => m !== goer);
    const m = new Member(this);
    this.members.push(m);
    try { await m.enter(false); minute.joins += 1; } catch (err) { noteError('openErrors', `join: ${err.message}`); }
  }

  async close() {
    await Promise.all(this.members.map((m) => m.leave()));
    minute.roomsClosed += 1;
  }
}

// A room's whole life: open, churn now and then, close, and a new room in its place.
async function roomSlot() {
  while (phase === 'run') {
    const room = new Room();
    rooms.add(room);
    try {
      await room.open();
    } catch (err) {
      noteError('openErrors', err.message);
      room.members.forEach((m) => { m.state = 'gone'; if (m.ws) m.ws.terminate(); });
      rooms.delete(room);
      await sleep(1000);
      continue;
    }
    const end = performance.now() + rand(cfg.roomLifeMs[0], cfg.roomLifeMs[1]);
    while (phase === 'run' && performance.now() < end) {
      await sleep(rand(cfg.churnMs[0], cfg.churnMs[1]));
      if (phase === 'run' && performance.now() < end) await room.churn();
    }
    if (phase !== 'run') return;
    await room.close();
    rooms.delete(room);
  }
}

function tick() {
  if (phase !== 'run') return;
  const now = performance.now();
  for (const room of rooms) {
    for (const m of room.members) {
      if (m.state !== 'in') continue;
      if (m.nextDue <= now) {
        m.sendEvent();
        m.nextDue = Math.max(m.nextDue + cfg.interval, now - cfg.interval);
      }
    }
  }
}

function sweepLost(all) {
  const limit = performance.now() - LOST_AFTER_MS;
  for (const [key, entry] of pending) {
    if (!all && entry.sentAt >= limit) break; // in sending order
    const missed = entry.waiting.size;
    if (!minute.firstError) minute.firstError = `lost: ${key} missed by ${missed}`;
    minute.lost += missed;
    declaredLost.add(key);
    pending.delete(key);
  }
}

function report(type) {
  const { hist, ...counts } = minute;
  process.send({ type, counts, hist: hist.toJSON(), rooms: rooms.size });
  minute = freshMinute();
}

process.on('message', async (msg) => {
  if (msg.type === 'minute') report('minute');
  if (msg.type === 'stop') {
    phase = 'drain';
    const until = performance.now() + LOST_AFTER_MS;
    while (pending.size && performance.now() < until) await sleep(100);
    sweepLost(true);
    report('done');
  }
  if (msg.type === 'close') {
    phase = 'closing';
    for (const room of rooms) room.members.forEach((m) => { if (m.ws) m.ws.terminate(); });
    process.exit(0);
  }
});

setInterval(tick, 5);
setInterval(() => { if (phase === 'run') sweepLost(false); }, 1000);
// Rooms open a few at a time, so the server is not hit by every handshake at once.
(async () => {
  for (let i = 0; i < cfg.rooms; i++) {
    roomSlot();
    if (i % 10 === 9) await sleep(100);
  }
})();
