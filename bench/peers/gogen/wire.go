package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"os"
	"strconv"
	"sync"
)

// A wire is how one kind of server is spoken to: joining a room, an event's frame, and
// picking the event out of what a member receives.
type wire interface {
	open(r *run, rm *room) error
	event(buf []byte, m *member, measured bool, now float64) []byte
	parse(msg []byte) (eventFields, bool)
}

func newWire(o options) wire {
	if o.wire == "qagame" {
		return &qagameWire{o: o, pad: padding(o.payload)}
	}
	return &relayWire{o: o, pad: padding(o.payload)}
}

// The relay envelope: the room in the address, {e,to,d} in and {e,from,d} out.
type relayWire struct {
	o   options
	pad string
}

func (w *relayWire) open(r *run, rm *room) error {
	for i := 0; i < w.o.size; i++ {
		conn, err := r.dial(relayAddress(w.o, rm))
		if err != nil {
			return err
		}
		r.newMember(rm, conn)
	}
	return nil
}

func (w *relayWire) event(buf []byte, m *member, measured bool, now float64) []byte {
	buf = append(buf, `{"e":1,"to":"all","d":`...)
	buf = appendEventData(buf, m, measured, now, w.pad)
	return append(buf, '}')
}

func (w *relayWire) parse(msg []byte) (eventFields, bool) { return parseEvent(msg) }

// Our room server: requests with ids, the first member creates the room and the others
// join it by name; events go as code 1 to group 1 (everyone, the sender too). On a cluster
// (NODES and NODE_PORTS as bench/cluster sets them) rooms are made on the nodes in turn and
// members connect to the nodes in turn, so most joins follow a move.
type qagameWire struct {
	o   options
	pad string
}

var (
	nextUser     int64
	nextUserMu   sync.Mutex
	refusalShown sync.Once
	eventOK      = []byte(`{"id":0,"ok":true}`)
	eventPush    = []byte(`"push":"event"`)
	eventRefused = []byte(`{"id":0,"ok":false`)
)

func userID() string {
	nextUserMu.Lock()
	defer nextUserMu.Unlock()
	nextUser++
	return fmt.Sprintf("g%d-%d", os.Getpid(), nextUser)
}

func (w *qagameWire) open(r *run, rm *room) error {
	home := w.o.nodes[rm.index%len(w.o.nodes)]
	for i := 0; i < w.o.size; i++ {
		at := home
		if i > 0 {
			at = w.o.nodes[(rm.index+i)%len(w.o.nodes)]
		}
		if err := w.enter(r, rm, at, i == 0); err != nil {
			return err
		}
	}
	// One round trip per member: every join is settled before the first event goes out.
	for _, m := range rm.members {
		if _, err := mustRequest(m, 3, `{"id":3,"op":"ping"}`); err != nil {
			return fmt.Errorf("ping: %w", err)
		}
	}
	return nil
}

// enter connects one member at a node and creates or joins the room; a join that the node
// answers with a move (the room lives on another node of a cluster) follows it once, as a
// player's client does.
func (w *qagameWire) enter(r *run, rm *room, port int, create bool) error {
	user := userID()
	conn, err := r.dial(fmt.Sprintf("ws://%s:%d/", w.o.host, port))
	if err != nil {
		return err
	}
	m := r.newMember(rm, conn)
	connected, err := mustRequest(m, 1, w.connect(user, "", ""))
	if err != nil {
		return fmt.Errorf("connect: %w", err)
	}
	if create {
		_, err = mustRequest(m, 2, fmt.Sprintf(`{"id":2,"op":"create","name":%q,"options":{"maxPlayers":%d}}`, rm.name, w.o.size))
		return err
	}
	reply, err := request(m, 2, fmt.Sprintf(`{"id":2,"op":"join","name":%q}`, rm.name))
	if err != nil || reply.OK {
		return err
	}
	if reply.Code != 4320 || reply.Move == nil {
		return fmt.Errorf("join refused: %d %s", reply.Code, reply.Error)
	}
	m.conn.Close()
	if m.conn, err = r.dial(reply.Move.Address); err != nil {
		return fmt.Errorf("move: %w", err)
	}
	if _, err = mustRequest(m, 1, w.connect(user, connected.Token, reply.Move.Ticket)); err != nil {
		return fmt.Errorf("connect with ticket: %w", err)
	}
	_, err = mustRequest(m, 2, fmt.Sprintf(`{"id":2,"op":"join","name":%q}`, reply.Move.Room))
	return err
}

func (w *qagameWire) connect(user, token, ticket string) string {
	extra := ""
	if ticket != "" {
		extra = fmt.Sprintf(`,"token":%q,"ticket":%q`, token, ticket)
	}
	return fmt.Sprintf(`{"id":1,"op":"connect","appId":%q,"appKey":%q,"userId":%q,"gameVersion":"0.0.1"%s}`,
		w.o.appID, w.o.appKey, user, extra)
}

type reply struct {
	OK    bool   `json:"ok"`
	Code  int    `json:"code"`
	Error string `json:"error"`
	Token string `json:"token"`
	Move  *struct {
		Address string `json:"address"`
		Ticket  string `json:"ticket"`
		Room    string `json:"room"`
	} `json:"move"`
}

// request sends one request and reads until its reply, passing over the pushes between.
func request(m *member, id int, text string) (reply, error) {
	var rep reply
	if err := m.send([]byte(text)); err != nil {
		return rep, err
	}
	want := []byte(`{"id":` + strconv.Itoa(id) + `,`)
	for {
		_, msg, err := m.conn.ReadMessage()
		if err != nil {
			return rep, err
		}
		if bytes.HasPrefix(msg, want) {
			return rep, json.Unmarshal(msg, &rep)
		}
	}
}

func mustRequest(m *member, id int, text string) (reply, error) {
	rep, err := request(m, id, text)
	if err == nil && !rep.OK {
		err = fmt.Errorf("refused: %d %s", rep.Code, rep.Error)
	}
	return rep, err
}

func (w *qagameWire) event(buf []byte, m *member, measured bool, now float64) []byte {
	buf = append(buf, `{"id":0,"op":"event","code":1,"group":1,"data":`...)
	buf = appendEventData(buf, m, measured, now, w.pad)
	return append(buf, '}')
}

// A refused event is never delivered, so it shows as lost; the first refusal is printed.
func (w *qagameWire) parse(msg []byte) (eventFields, bool) {
	if bytes.Equal(msg, eventOK) {
		return eventFields{}, false
	}
	if bytes.HasPrefix(msg, eventRefused) {
		refusalShown.Do(func() { fmt.Fprintf(os.Stderr, "gogen: event refused: %s\n", msg) })
		return eventFields{}, false
	}
	if !bytes.Contains(msg, eventPush) {
		return eventFields{}, false
	}
	return parseEvent(msg)
}
