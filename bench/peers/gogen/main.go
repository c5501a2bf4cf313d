// Command gogen is the relay benchmark's load generator: rooms of members that each send
// small events to their whole room at a fixed rate, and read every event back, all in one
// process so a sender and its receivers share one monotonic clock. It costs a few
// microseconds per delivery, a fraction of what the servers it measures spend, so from four
// server cores on the figures are the server's and not the generator's.
//
// Deliveries and CPU time (the server's and its own) are counted over the same window:
// events that arrive between the window's start and end, CPU used between the same two
// instants. A saturated server then reads as what it costs, not as what was offered.
package main

import (
	"encoding/json"
	"flag"
	"fmt"
	"os"
	"runtime"
	"strconv"
	"strings"
	"sync"
	"sync/atomic"
	"time"
)

type options struct {
	wire, host, peer, serverPids, appID, appKey string
	port, rooms, size, payload, shards          int
	openConcurrency                             int
	nodes                                       []int // ports of a cluster's nodes, the first being port
	rate, seconds, warmup, drain                float64
	jsonOut                                     bool
}

func parseOptions() options {
	var o options
	flag.StringVar(&o.wire, "wire", "", "the server's wire: qagame or relay (the {e,to,d} envelope)")
	flag.StringVar(&o.host, "host", "127.0.0.1", "server host")
	flag.IntVar(&o.port, "port", 0, "server port")
	flag.StringVar(&o.peer, "peer", "", "peer name printed in the results")
	flag.StringVar(&o.serverPids, "server-pid", "", "server process ids, comma-separated (their CPU and memory are summed)")
	flag.IntVar(&o.rooms, "rooms", 10, "rooms")
	flag.IntVar(&o.size, "size", 6, "members per room")
	flag.Float64Var(&o.rate, "rate", 1, "events per member per second")
	flag.Float64Var(&o.seconds, "seconds", 10, "measured window in seconds (at most 60)")
	flag.Float64Var(&o.warmup, "warmup", 2, "warm-up seconds before the window")
	flag.Float64Var(&o.drain, "drain", 3, "seconds after the window for events in flight")
	flag.IntVar(&o.payload, "payload", 100, "bytes of JSON per event")
	flag.IntVar(&o.shards, "shards", 1, "relay processes the rooms are split over (relay wire only)")
	flag.IntVar(&o.openConcurrency, "open-concurrency", 16, "rooms joined at once")
	flag.BoolVar(&o.jsonOut, "json", false, "print the figures as one JSON object")
	flag.Parse()
	o.appID = envOr("QAGAME_APP_ID", "qagame2026party001")
	o.appKey = envOr("QAGAME_APP_KEY", "Qa7rT2mXc9LpW4nZ8bVy3KdH6sJf1GqE5uNw0RoA")
	switch {
	case o.wire != "qagame" && o.wire != "relay":
		fail("-wire must be qagame or relay")
	case o.port <= 0:
		fail("-port is required")
	case o.rooms < 1 || o.size < 1 || o.rate <= 0 || o.seconds <= 0:
		fail("rooms, size, rate and seconds must be positive")
	case o.seconds > 60:
		fail("seconds is capped at 60 so a run always ends by itself")
	case o.shards < 1:
		fail("-shards must be at least 1")
	}
	o.nodes = clusterPorts(o.port)
	if o.peer == "" {
		o.peer = o.wire
	}
	return o
}

// clusterPorts lists the nodes a cluster run spreads rooms over: the given port first, then
// NODE_PORTS, NODES of them (one node when neither is set).
func clusterPorts(first int) []int {
	ports := []int{first}
	for _, p := range strings.Split(os.Getenv("NODE_PORTS"), ",") {
		if n, err := strconv.Atoi(strings.TrimSpace(p)); err == nil && n > 0 {
			ports = append(ports, n)
		}
	}
	if n, err := strconv.Atoi(os.Getenv("NODES")); err == nil && n >= 1 && n < len(ports) {
		ports = ports[:n]
	} else if err != nil {
		ports = ports[:1]
	}
	return ports
}

func envOr(key, fallback string) string {
	if v := os.Getenv(key); v != "" {
		return v
	}
	return fallback
}

func fail(msg string) {
	fmt.Fprintln(os.Stderr, "gogen: "+msg)
	os.Exit(2)
}

// The run's phases; a reader counts an arrival into the window only while it is open.
const (
	phaseSetup int32 = iota
	phaseWarmup
	phaseMeasure
	phaseDrain
	phaseClosing
)

type run struct {
	o        options
	epoch    time.Time
	phase    atomic.Int32
	counters counters
	hist     histogram
	histMu   sync.Mutex
	rooms    []*room
	readers  sync.WaitGroup
}

func (r *run) now() float64 { return float64(time.Since(r.epoch).Nanoseconds()) / 1e3 }

func main() {
	o := parseOptions()
	if path := os.Getenv("GOGEN_CPUPROFILE"); path != "" {
		stop := profileTo(path)
		defer stop()
	}
	r := &run{o: o, epoch: time.Now()}
	server := newProcWatch(o.serverPids)
	self := newProcWatch(fmt.Sprint(os.Getpid()))
	idle := server.memory()

	t0 := time.Now()
	r.openAll()
	setup := time.Since(t0).Seconds()
	time.Sleep(500 * time.Millisecond) // let the server settle before the connected-RSS sample
	connected := server.memory()

	stopPeak := server.trackPeak(connected.rssKb)
	senders := r.startSenders()
	r.phase.Store(phaseWarmup)
	time.Sleep(seconds(o.warmup))

	srvStart, genStart := server.cpuSeconds(), self.cpuSeconds()
	loadStart := loadAverage()
	r.phase.Store(phaseMeasure)
	time.Sleep(seconds(o.seconds))
	r.phase.Store(phaseDrain)
	srvEnd, genEnd := server.cpuSeconds(), self.cpuSeconds()
	loadEnd := loadAverage()
	senders.stop()
	r.waitDrain()
	peak := stopPeak()
	r.phase.Store(phaseClosing)
	final := server.memory()
	r.closeAll()

	f := r.figures(window{srvStart, srvEnd, genStart, genEnd, loadStart, loadEnd}, idle, connected, final, peak, setup)
	f.print(o.jsonOut)
}

func seconds(s float64) time.Duration { return time.Duration(s * float64(time.Second)) }

// The senders: one goroutine per scheduler lane, each owning a share of the members, so a
// member's socket is written by one goroutine only.
type senderSet struct {
	done chan struct{}
	wg   sync.WaitGroup
}

func (r *run) startSenders() *senderSet {
	lanes := runtime.GOMAXPROCS(0)
	members := make([][]*member, lanes)
	i := 0
	interval := 1e6 / r.o.rate // µs
	start := r.now()
	for _, rm := range r.rooms {
		for _, m := range rm.members {
			m.interval = interval
			m.nextDue = start + float64(i%997)/997*interval // spread the first sends over one interval
			members[i%lanes] = append(members[i%lanes], m)
			i++
		}
	}
	s := &senderSet{done: make(chan struct{})}
	tick := time.Duration(clamp(interval/4, 1000, 5000)) * time.Microsecond
	for _, lane := range members {
		s.wg.Add(1)
		go func(lane []*member) {
			defer s.wg.Done()
			r.sendLoop(lane, tick, s.done)
		}(lane)
	}
	return s
}

func (s *senderSet) stop() { close(s.done); s.wg.Wait() }

func clamp(x, lo, hi float64) float64 {
	if x < lo {
		return lo
	}
	if x > hi {
		return hi
	}
	return x
}

func (r *run) sendLoop(lane []*member, tick time.Duration, done <-chan struct{}) {
	t := time.NewTicker(tick)
	defer t.Stop()
	buf := make([]byte, 0, r.o.payload+128)
	for {
		select {
		case <-done:
			return
		case <-t.C:
		}
		measured := r.phase.Load() == phaseMeasure
		for _, m := range lane {
			buf = r.sendDue(m, measured, buf)
		}
	}
}

// sendDue sends what a member owes by now, at most three at once: a generator that fell
// behind skips the rest and counts them, rather than storming the server.
func (r *run) sendDue(m *member, measured bool, buf []byte) []byte {
	now := r.now()
	for burst := 0; m.nextDue <= now; burst++ {
		if burst == 3 {
			missed := int64((now-m.nextDue)/m.interval) + 1
			r.counters.behind.Add(missed)
			m.nextDue += float64(missed) * m.interval
			break
		}
		buf = m.room.wire.event(buf[:0], m, measured, r.now())
		if err := m.send(buf); err != nil {
			r.counters.note(&r.counters.sendErrors, err)
		} else if measured {
			r.counters.sentMeasured.Add(1)
		}
		m.seq++
		m.nextDue += m.interval
	}
	return buf
}

func (r *run) waitDrain() {
	deadline := time.Now().Add(seconds(r.o.drain))
	expected := r.counters.sentMeasured.Load() * int64(r.o.size)
	for time.Now().Before(deadline) && r.counters.receivedMeasured.Load() < expected {
		time.Sleep(20 * time.Millisecond)
	}
}

// arrived is called by a member's reader for each event it got.
func (r *run) arrived(m *member, ev eventFields, at float64) {
	if ev.room != m.room.index {
		r.counters.note(&r.counters.misrouted, fmt.Errorf("room %d got an event of room %d", m.room.index, ev.room))
		return
	}
	if ev.sender < 0 || ev.sender >= len(m.lastSeen) {
		r.counters.note(&r.counters.misrouted, fmt.Errorf("room %d got an event of member %d", m.room.index, ev.sender))
		return
	}
	if ev.seq <= m.lastSeen[ev.sender] {
		r.counters.note(&r.counters.duplicated, fmt.Errorf("room %d member %d got event %d of %d after %d",
			m.room.index, m.index, ev.seq, ev.sender, m.lastSeen[ev.sender]))
		return
	}
	m.lastSeen[ev.sender] = ev.seq
	if r.phase.Load() == phaseMeasure {
		r.counters.inWindow.Add(1)
	}
	if !ev.measured {
		return
	}
	r.counters.receivedMeasured.Add(1)
	m.hist.record(at - ev.sentAt)
}

func (r *run) closed(m *member, why error) {
	if r.phase.Load() != phaseClosing {
		r.counters.note(&r.counters.disconnects, fmt.Errorf("room %d member %d: %v", m.room.index, m.index, why))
	}
}

type window struct{ srvStart, srvEnd, genStart, genEnd, loadStart, loadEnd float64 }

type figures map[string]any

func (r *run) figures(w window, idle, connected, final memory, peakKb float64, setup float64) figures {
	c := &r.counters
	for _, rm := range r.rooms {
		for _, m := range rm.members {
			r.hist.merge(&m.hist)
		}
	}
	secs := r.o.seconds
	inWindow := float64(c.inWindow.Load())
	expected := c.sentMeasured.Load() * int64(r.o.size)
	lost := max64(0, expected-c.receivedMeasured.Load())
	errs := c.openErrors.Load() + c.disconnects.Load() + c.sendErrors.Load() + c.misrouted.Load() + c.duplicated.Load() + lost
	conns := c.conns.Load()
	genCPU := w.genEnd - w.genStart
	genCores := float64(runtime.GOMAXPROCS(0))
	f := figures{
		"peer": r.o.peer, "rooms": r.o.rooms, "size": r.o.size, "conns": conns, "rate": r.o.rate, "seconds": secs,
		"sent": c.sentMeasured.Load(), "delivered": c.receivedMeasured.Load(), "delivered_in_window": int64(inWindow),
		"deliv_per_s": inWindow / secs,
		"p50_ms":      r.hist.percentile(50) / 1000, "p99_ms": r.hist.percentile(99) / 1000, "max_ms": r.hist.max / 1000,
		"srv_rss_idle_mb": idle.rssKb / 1024, "srv_rss_conn_mb": connected.rssKb / 1024, "srv_rss_peak_mb": peakKb / 1024,
		"srv_hwm_mb":       final.hwmKb / 1024,
		"kb_per_conn":      perConn(connected.rssKb-idle.rssKb, conns),
		"anon_kb_per_conn": perConn(connected.anonKb-idle.anonKb, conns),
		"srv_cpu_pct":      (w.srvEnd - w.srvStart) / secs * 100,
		"srv_us_per_deliv": perDelivery(w.srvEnd-w.srvStart, inWindow),
		"load_start":       w.loadStart, "load_end": w.loadEnd,
		"gen": "go", "gen_cores": genCores,
		"gen_cpu_max_pct":  genCPU / secs * 100,
		"gen_busy_pct":     genCPU / secs / genCores * 100,
		"gen_us_per_deliv": perDelivery(genCPU, inWindow),
		"gen_behind":       c.behind.Load(),
		"setup_s":          setup, "errors": errs, "open_err": c.openErrors.Load(), "disconn": c.disconnects.Load(),
		"send_err": c.sendErrors.Load(), "misrouted": c.misrouted.Load(), "duplicated": c.duplicated.Load(), "lost": lost,
		"firstErrors": c.firstErrors(),
	}
	if busy := f["gen_busy_pct"].(float64); busy > genBusyLimitPct {
		f["refused"] = fmt.Sprintf("generator %.0f%% busy (over %d%%): the figures would be the generator's", busy, genBusyLimitPct)
	}
	return f
}

// Past this share of its cores the generator's own scheduling shows in the latencies.
const genBusyLimitPct = 70

func perConn(kb float64, conns int64) float64 {
	if conns == 0 {
		return nan()
	}
	return kb / float64(conns)
}

func perDelivery(cpuSeconds, deliveries float64) float64 {
	if deliveries == 0 {
		return nan()
	}
	return cpuSeconds * 1e6 / deliveries
}

func max64(a, b int64) int64 {
	if a > b {
		return a
	}
	return b
}

func (f figures) print(asJSON bool) {
	if asJSON {
		clean := figures{}
		for k, v := range f {
			if x, ok := v.(float64); ok && x != x {
				v = nil // JSON has no NaN
			}
			clean[k] = v
		}
		out, _ := json.Marshal(clean)
		fmt.Println(string(out))
		return
	}
	num := func(k string, d int) string {
		x, _ := f[k].(float64)
		return fmt.Sprintf("%.*f", d, x)
	}
	parts := []string{
		fmt.Sprintf("peer=%v", f["peer"]), fmt.Sprintf("rooms=%vx%v", f["rooms"], f["size"]), fmt.Sprintf("conns=%v", f["conns"]),
		fmt.Sprintf("rate=%v/s", f["rate"]), fmt.Sprintf("dur=%vs", f["seconds"]),
		"deliv/s=" + num("deliv_per_s", 0), "p50=" + num("p50_ms", 2) + "ms", "p99=" + num("p99_ms", 2) + "ms", "max=" + num("max_ms", 2) + "ms",
		"rss_idle=" + num("srv_rss_idle_mb", 1) + "MB", "rss_conn=" + num("srv_rss_conn_mb", 1) + "MB", "rss_peak=" + num("srv_rss_peak_mb", 1) + "MB",
		"kb/conn=" + num("kb_per_conn", 1), "anon_kb/conn=" + num("anon_kb_per_conn", 1), "srv_cpu=" + num("srv_cpu_pct", 0) + "%",
		"us/deliv=" + num("srv_us_per_deliv", 1), "gen_cpu=" + num("gen_cpu_max_pct", 0) + "%", "gen_busy=" + num("gen_busy_pct", 0) + "%",
		"gen_us/deliv=" + num("gen_us_per_deliv", 2), "setup=" + num("setup_s", 1) + "s",
		"load=" + num("load_start", 1) + "-" + num("load_end", 1), fmt.Sprintf("errors=%v", f["errors"]),
	}
	if f["errors"].(int64) > 0 {
		parts = append(parts, fmt.Sprintf("(open=%v disconn=%v send=%v misrouted=%v dup=%v lost=%v)",
			f["open_err"], f["disconn"], f["send_err"], f["misrouted"], f["duplicated"], f["lost"]))
	}
	if b := f["gen_behind"].(int64); b > 0 {
		parts = append(parts, fmt.Sprintf("gen_behind=%d", b))
	}
	if why, ok := f["refused"]; ok {
		parts = append(parts, fmt.Sprintf("REFUSED: %v", why))
	}
	fmt.Println(strings.Join(parts, " "))
	if errs := f["firstErrors"].([]string); len(errs) > 0 {
		fmt.Fprintln(os.Stderr, "first errors: "+strings.Join(errs, " | "))
	}
}
