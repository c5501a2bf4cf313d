package main

import (
	"bytes"
	"fmt"
	"net/url"
	"strconv"
	"sync"
	"time"

	"github.com/gorilla/websocket"
)

type room struct {
	index   int
	name    string
	wire    wire
	members []*member
}

type member struct {
	room     *room
	index    int
	conn     *websocket.Conn
	seq      int64
	interval float64 // µs between two sends
	nextDue  float64 // µs since the run's epoch
	lastSeen []int64 // per sender of the room: the highest event number seen
	hist     histogram
}

func (m *member) send(frame []byte) error { return m.conn.WriteMessage(websocket.TextMessage, frame) }

var dialer = websocket.Dialer{HandshakeTimeout: 10 * time.Second, ReadBufferSize: 4096, WriteBufferSize: 1024}

func (r *run) dial(address string) (*websocket.Conn, error) {
	conn, _, err := dialer.Dial(address, nil)
	return conn, err
}

// openAll joins every room, openConcurrency rooms at a time.
func (r *run) openAll() {
	tag := fmt.Sprintf("%d-%s", time.Now().UnixNano()%1e9, strconv.Itoa(r.o.port))
	queue := make(chan int, r.o.rooms)
	for i := 0; i < r.o.rooms; i++ {
		queue <- i
	}
	close(queue)
	var mu sync.Mutex
	var wg sync.WaitGroup
	for w := 0; w < r.o.openConcurrency; w++ {
		wg.Add(1)
		go func() {
			defer wg.Done()
			for idx := range queue {
				rm := &room{index: idx, name: fmt.Sprintf("bench-%s-%d", tag, idx), wire: newWire(r.o)}
				if err := rm.wire.open(r, rm); err != nil {
					r.counters.note(&r.counters.openErrors, fmt.Errorf("room %d: %w", idx, err))
					closeMembers(rm)
					continue
				}
				mu.Lock()
				r.rooms = append(r.rooms, rm)
				mu.Unlock()
			}
		}()
	}
	wg.Wait()
	for _, rm := range r.rooms {
		for _, m := range rm.members {
			r.counters.conns.Add(1)
			r.readers.Add(1)
			go r.readLoop(m)
		}
	}
}

func (r *run) newMember(rm *room, conn *websocket.Conn) *member {
	m := &member{room: rm, index: len(rm.members), conn: conn, lastSeen: make([]int64, r.o.size)}
	for i := range m.lastSeen {
		m.lastSeen[i] = -1
	}
	rm.members = append(rm.members, m)
	return m
}

func closeMembers(rm *room) {
	for _, m := range rm.members {
		m.conn.Close()
	}
}

func (r *run) closeAll() {
	for _, rm := range r.rooms {
		closeMembers(rm)
	}
	r.readers.Wait()
}

// readLoop hands each event a member receives to the run, reusing one buffer.
func (r *run) readLoop(m *member) {
	defer r.readers.Done()
	var buf bytes.Buffer
	for {
		_, rd, err := m.conn.NextReader()
		if err != nil {
			r.closed(m, err)
			return
		}
		buf.Reset()
		if _, err := buf.ReadFrom(rd); err != nil {
			r.closed(m, err)
			return
		}
		at := r.now()
		ev, ok := m.room.wire.parse(buf.Bytes())
		if ok {
			r.arrived(m, ev, at)
		}
	}
}

// What every wire carries in an event's data: room, sender, number, measured flag, send
// time (µs since the epoch, as text: one server's property maps keep no fractions) and padding.
type eventFields struct {
	room, sender int
	seq          int64
	measured     bool
	sentAt       float64
}

func appendEventData(buf []byte, m *member, measured bool, now float64, pad string) []byte {
	w := 0
	if measured {
		w = 1
	}
	buf = append(buf, `{"r":`...)
	buf = strconv.AppendInt(buf, int64(m.room.index), 10)
	buf = append(buf, `,"s":`...)
	buf = strconv.AppendInt(buf, int64(m.index), 10)
	buf = append(buf, `,"n":`...)
	buf = strconv.AppendInt(buf, m.seq, 10)
	buf = append(buf, `,"w":`...)
	buf = strconv.AppendInt(buf, int64(w), 10)
	buf = append(buf, `,"t":"`...)
	buf = strconv.AppendFloat(buf, now, 'f', 3, 64)
	buf = append(buf, `","p":"`...)
	buf = append(buf, pad...)
	return append(buf, `"}`...)
}

// padding sizes the padding so the event's data is close to the payload's bytes of JSON.
func padding(payload int) string {
	probe := len(`{"r":100,"s":5,"n":99999,"w":1,"t":"123456789.123","p":""}`)
	if payload <= probe {
		return ""
	}
	return string(bytes.Repeat([]byte("x"), payload-probe))
}

// parseEvent reads the fields of an event's data wherever the server put them: a server
// may write the data's keys in any order. The keys are quoted, so "r": never matches the
// tail of another key.
func parseEvent(msg []byte) (eventFields, bool) {
	var ev eventFields
	var ok [5]bool
	var room, sender, w int64
	room, ok[0] = intAfter(msg, `"r":`)
	sender, ok[1] = intAfter(msg, `"s":`)
	ev.seq, ok[2] = intAfter(msg, `"n":`)
	w, ok[3] = intAfter(msg, `"w":`)
	ev.sentAt, ok[4] = floatAfter(msg, `"t":"`)
	for _, good := range ok {
		if !good {
			return ev, false
		}
	}
	ev.room, ev.sender, ev.measured = int(room), int(sender), w == 1
	return ev, true
}

func intAfter(msg []byte, key string) (int64, bool) {
	i := bytes.Index(msg, []byte(key))
	if i < 0 {
		return 0, false
	}
	i += len(key)
	j := i
	for j < len(msg) && (msg[j] == '-' || (msg[j] >= '0' && msg[j] <= '9')) {
		j++
	}
	v, err := strconv.ParseInt(string(msg[i:j]), 10, 64)
	return v, err == nil
}

func floatAfter(msg []byte, key string) (float64, bool) {
	i := bytes.Index(msg, []byte(key))
	if i < 0 {
		return 0, false
	}
	i += len(key)
	j := bytes.IndexByte(msg[i:], '"')
	if j < 0 {
		return 0, false
	}
	v, err := strconv.ParseFloat(string(msg[i:i+j]), 64)
	return v, err == nil
}

func relayAddress(o options, rm *room) string {
	port := o.port
	if shard := rm.index % o.shards; shard != 0 {
		port = 10000 + o.port%20000 + shard
	}
	return fmt.Sprintf("ws://%s:%d/?room=%s", o.host, port, url.QueryEscape(rm.name))
}
