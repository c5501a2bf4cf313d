'use strict';
// The comparison at equal core budgets, by search: for each budget K and peer, the highest
// rate per member (at ROOMS_PER_CORE x K rooms) that the server holds at p99 < 5 ms with
// nothing lost, found by doubling then bisecting until the held and the failed rate are within
// 5 % of each other, then confirmed by REPS runs (their median p99 under the limit, no error in
// any). Probes of every budget and peer are interleaved, one probe each per round, so the
// shared machine's noise falls on all alike. Each budget also runs REPS times at a moderate
// load (28,800 deliveries/s per core) for the cost per delivery there, and the floor probe
// (limits/) measures one loopback send in the same run. A run where the generator is over
// 70 % busy counts as not held and marks the result as bounded by the generator.
//   node bench/peers/search.js            (settings in the environment, see `usage`)
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { median, tableOf } = require('./loadgen/results');

const usage = `usage: [CPUS=0-14] [CORES="1 2 4 8"] [PEERS="qagame ws gorilla"] [REPS=3] [SECONDS_PER_RUN=10]
       [ROOMS_PER_CORE=100] [START_RATE=8] node bench/peers/search.js`;
const env = process.env;
const here = __dirname;
const P99_LIMIT_MS = 5;
const CLOSE_ENOUGH = 1.05;
const MODERATE_RATE = 8; // 100 rooms x 6 members x 8/s x 6 receivers = 28,800 deliveries/s per core

function poolOf(list) {
  const pool = [];
  for (const part of list.split(',')) {
    const m = /^(\d+)(?:-(\d+))?$/.exec(part);
    if (!m) throw new Error(`CPUS: '${part}' is no core or range\n${usage}`);
    for (let c = Number(m[1]); c <= Number(m[2] ?? m[1]); c++) pool.push(c);
  }
  return pool;
}

const settings = {
  pool: poolOf(env.CPUS || `0-${require('os').cpus().length - 1}`),
  cores: (env.CORES || '1 2 4 8').split(/\s+/).filter(Boolean).map(Number),
  peers: (env.PEERS || 'qagame ws gorilla').split(/\s+/).filter(Boolean),
  reps: Number(env.REPS || 3),
  secs: Number(env.SECONDS_PER_RUN || 10),
  roomsPerCore: Number(env.ROOMS_PER_CORE || 100),
  startRate: Number(env.START_RATE || 8),
};
for (const k of settings.cores) {
  if (k >= settings.pool.length) throw new Error(`${k} server cores leave the generator none of the pool (${settings.pool.length} cores)\n${usage}`);
}

const stamp = new Date().toISOString().replace(/[-:]/g, '').replace(/\..*/, 'Z');
fs.mkdirSync(path.join(here, 'results'), { recursive: true });
const out = path.join(here, 'results', `search-${stamp}.jsonl`);

function load() { return fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0]; }

// One run of run.sh, its JSON line kept with what it was for.
function probe(k, peer, rate, role) {
  const serverCpus = settings.pool.slice(0, k).join(',');
  const genCpus = settings.pool.slice(k).join(',');
  const rooms = settings.roomsPerCore * k;
  process.stderr.write(`${role}: ${k} cores, ${peer} rooms=${rooms} rate=${rate.toFixed(2)} (load ${load()}) `);
  const res = spawnSync(path.join(here, 'run.sh'), [peer, String(rooms), rate.toFixed(2), String(settings.secs), '--json'], {
    env: { ...env, SERVER_CPUS: serverCpus, GEN_CPUS: genCpus, SHARDS: String(k), THREADS: String(k) },
    encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], timeout: (settings.secs + 200) * 1000,
  });
  let run;
  try {
    run = JSON.parse(res.stdout.trim().split('\n').pop());
  } catch {
    run = { peer, rooms, rate, failed: true, why: (res.stderr || '').trim().split('\n').slice(-2).join(' | ') };
  }
  Object.assign(run, { cores: k, role, server_cpus: serverCpus });
  run.held = !run.failed && !run.refused && run.errors === 0 && run.p99_ms < P99_LIMIT_MS;
  fs.appendFileSync(out, `${JSON.stringify(run)}\n`);
  process.stderr.write(run.failed ? `failed: ${run.why}\n`
    : `p99=${run.p99_ms?.toFixed(2)}ms errors=${run.errors}${run.refused ? ' REFUSED' : ''} -> ${run.held ? 'held' : 'not held'}\n`);
  return run;
}

// A search's next rate: double from the start while held, then bisect (geometrically) between
// the best held and the lowest failed rate; confirm the held rate with REPS runs at the end.
function nextRate(s) {
  if (s.hi === undefined) return s.lo === undefined ? settings.startRate : s.lo * 2;
  if (s.lo === undefined) return s.hi / 2;
  return Math.sqrt(s.lo * s.hi);
}

function searchRound(searches) {
  for (const s of searches.filter((x) => !x.done)) {
    if (s.lo !== undefined && s.hi !== undefined && s.hi / s.lo <= CLOSE_ENOUGH) {
      s.confirm.push(probe(s.k, s.peer, s.lo, 'confirm'));
      if (s.confirm.length < settings.reps) continue;
      const held = s.confirm.every((r) => !r.failed && !r.refused && r.errors === 0)
        && median(s.confirm.map((r) => r.p99_ms)) < P99_LIMIT_MS;
      if (held) { s.done = true; continue; }
      s.generatorBound ||= s.confirm.some((r) => r.refused);
      s.hi = s.lo; s.lo /= CLOSE_ENOUGH; s.confirm = []; // not held three times over: step down
      continue;
    }
    const rate = nextRate(s);
    if (rate < 0.25) { s.done = true; continue; } // holds nothing at all
    const run = probe(s.k, s.peer, rate, 'search');
    s.generatorBound ||= Boolean(run.refused);
    if (run.held) s.lo = rate; else s.hi = rate;
  }
}

function main() {
  const searches = [];
  for (const k of settings.cores) for (const peer of settings.peers) searches.push({ k, peer, confirm: [] });
  const floor = execFileSync(path.join(here, 'limits', 'run.sh'), ['2000'], { encoding: 'utf8' });
  const send = /send\(\) 100 B, loopback TCP\s+([\d.]+) ns/.exec(floor);
  const sendUs = send ? Number(send[1]) / 1000 : NaN;
  fs.appendFileSync(out, `${JSON.stringify({ role: 'floor', send_us: sendUs, text: floor })}\n`);
  const moderate = [];
  for (let rep = 0; rep < settings.reps; rep++) {
    for (const k of settings.cores) for (const peer of settings.peers) moderate.push(probe(k, peer, MODERATE_RATE, 'moderate'));
  }
  while (searches.some((s) => !s.done)) searchRound(searches);
  console.log(tableOf(searches, moderate, sendUs));
  console.error(`raw runs: ${out}`);
}

main();
