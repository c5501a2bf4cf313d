'use strict';
// Parent of the soak: splits the rooms over generator processes, asks them for their
// figures once a minute, samples the server's RSS through /proc and prints one line per
// minute, then a closing line with the totals.
const { fork } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Histogram } = require('../loadgen/histogram');

function parseArgs(argv) {
  const o = { host: '127.0.0.1', port: 0, serverPid: 0, rooms: 1000, size: 6, rate: 2, minutes: 10, workers: 8, payload: 100 };
  for (let i = 2; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '').replace(/-([a-z])/g, (_, c) => c.toUpperCase());
    if (!(key in o)) throw new Error(`unknown option ${argv[i]}`);
    o[key] = key === 'host' ? argv[i + 1] : Number(argv[i + 1]);
    if (key !== 'host' && !Number.isFinite(o[key])) throw new Error(`bad number for ${argv[i]}`);
  }
  if (!o.port) throw new Error('--port is required');
  if (o.minutes <= 0 || o.minutes > 60) throw new Error('minutes must be 1..60, so a soak always ends by itself');
  return o;
}

function rssMb(pid) {
  try {
    const m = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m);
    return m ? Number(m[1]) / 1024 : NaN;
  } catch { return NaN; }
}

// The machine's load: the latency of a minute means little when the cores were shared out.
function loadAverage() {
  try { return fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0]; } catch { return 'nan'; }
}

const COUNTS = ['sent', 'delivered', 'lost', 'late', 'duplicated', 'reordered', 'unexpected', 'refused', 'disconnects',
  'openErrors', 'roomsOpened', 'roomsClosed', 'joins', 'leaves'];

function collect(children, ask, reply) {
  return Promise.all(children.map((c) => new Promise((resolve) => {
    const on = (m) => { if (m.type === reply) { c.off('message', on); resolve(m); } };
    c.on('message', on);
    c.send({ type: ask });
  })));
}

function merge(replies) {
  const sum = Object.fromEntries(COUNTS.map((k) => [k, 0]));
  const hist = new Histogram();
  const errors = [];
  let rooms = 0;
  for (const r of replies) {
    for (const k of COUNTS) sum[k] += r.counts[k];
    hist.merge(Histogram.fromJSON(r.hist));
    if (r.counts.firstError) errors.push(r.counts.firstError);
    rooms += r.rooms;
  }
  return { sum, hist, errors, rooms };
}

const f = (x, d = 2) => (Number.isFinite(x) ? x.toFixed(d) : 'nan');

function line(label, m, rss) {
  const s = m.sum;
  return `${label} sent=${s.sent} deliveries=${s.delivered} lost=${s.lost} duplicated=${s.duplicated} `
    + `reordered=${s.reordered} p50=${f(m.hist.percentile(50) / 1000)}ms p99=${f(m.hist.percentile(99) / 1000)}ms `
    + `max=${f(m.hist.max / 1000)}ms rss=${f(rss, 1)}MB rooms=${m.rooms} opened=${s.roomsOpened} closed=${s.roomsClosed} `
    + `joins=${s.joins} leaves=${s.leaves} errors=${s.refused + s.disconnects + s.openErrors} load=${loadAverage()}`
    + `${s.late ? ` late=${s.late}` : ''}${s.unexpected ? ` edge_deliveries=${s.unexpected}` : ''}`;
}

async function main() {
  const o = parseArgs(process.argv);
  const runTag = `${process.pid}-${Date.now().toString(36)}`;
  const probe = JSON.stringify({ k: 999999, n: 99999, t: '123456.789012', p: '' });
  const pad = 'x'.repeat(Math.max(0, o.payload - probe.length));
  const children = Array.from({ length: o.workers }, (_, w) => fork(path.join(__dirname, 'worker.js'), [], {
    env: {
      ...process.env,
      SOAK_WORKER_CONFIG: JSON.stringify({
        host: o.host, port: o.port, runTag, worker: w, memberBase: w * 10000000,
        rooms: Math.floor(o.rooms / o.workers) + (w < o.rooms % o.workers ? 1 : 0), size: o.size,
        interval: 1000 / o.rate, pad, emptyTtl: 3, roomLifeMs: [40000, 100000], churnMs: [10000, 25000],
      }),
    },
    stdio: ['ignore', 'inherit', 'inherit', 'ipc'],
  }));
  const killAll = () => children.forEach((c) => { if (c.exitCode === null) c.kill('SIGKILL'); });
  process.on('exit', killAll);
  console.log(`soak: ${o.rooms} rooms of ${o.size}, ${o.rate} events/member/s to all, ${o.minutes} min, ${o.workers} generators; server pid ${o.serverPid}`);

  const total = { sum: Object.fromEntries(COUNTS.map((k) => [k, 0])), hist: new Histogram(), rooms: 0 };
  const add = (m) => { for (const k of COUNTS) total.sum[k] += m.sum[k]; total.hist.merge(m.hist); };
  const rssByMinute = [];
  for (let minute = 1; minute <= o.minutes; minute++) {
    await new Promise((r) => setTimeout(r, 60000));
    const m = merge(await collect(children, 'minute', 'minute'));
    const rss = rssMb(o.serverPid);
    rssByMinute.push(rss);
    add(m);
    console.log(line(`minute=${minute}`, m, rss));
    if (m.errors.length) console.log(`  first errors: ${m.errors.slice(0, 3).join(' | ')}`);
  }
  const drained = merge(await collect(children, 'stop', 'done'));
  add(drained);
  console.log(line('drain', drained, rssMb(o.serverPid)));
  if (drained.errors.length) console.log(`  first errors: ${drained.errors.slice(0, 3).join(' | ')}`);
  total.rooms = drained.rooms;
  console.log(line('total', total, rssMb(o.serverPid)));
  const first = rssByMinute[0];
  const last = rssByMinute[rssByMinute.length - 1];
  console.log(`rss after minute 1: ${f(first, 1)} MB, at the end: ${f(last, 1)} MB (${f(((last - first) / first) * 100, 1)} %)`);
  children.forEach((c) => c.send({ type: 'close' }));
  await new Promise((r) => setTimeout(r, 2000));
  killAll();
  const s = total.sum;
  process.exitCode = s.lost || s.duplicated || s.reordered || s.refused || s.disconnects || s.openErrors ? 1 : 0;
}

main().catch((err) => { console.error(`soak: ${err.message}`); process.exit(2); });
