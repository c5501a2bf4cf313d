// A WebSocket relay as a game-server builder who picks a compiled language would write it:
// one goroutine per connection reading, the room's members written to directly from the
// sender's goroutine (each socket's writes under its own lock), the same {e,to,d} envelope
// as the Node relay beside it, parsed and re-encoded for every event.
package main

import (
	"encoding/json"
	"log"
	"net/http"
	"os"
	"sync"

	"github.com/gorilla/websocket"
)

type inbound struct {
	E  json.RawMessage `json:"e"`
	To string          `json:"to"`
	D  json.RawMessage `json:"d"`
}

type outbound struct {
	E    json.RawMessage `json:"e"`
	From int64           `json:"from"`
	D    json.RawMessage `json:"d"`
}

type peer struct {
	mu   sync.Mutex
	conn *websocket.Conn
}

func (p *peer) send(msg []byte) {
	p.mu.Lock()
	defer p.mu.Unlock()
	_ = p.conn.WriteMessage(websocket.TextMessage, msg) // a failed write shows as the reader's close
}

type relay struct {
	mu        sync.Mutex
	rooms     map[string]map[*peer]struct{}
	nextActor int64
}

const roomSize = 6

// enter places a connection in its room, or says why not.
func (r *relay) enter(name string, p *peer) (actor int64, ok bool) {
	r.mu.Lock()
	defer r.mu.Unlock()
	members := r.rooms[name]
	if members == nil {
		members = map[*peer]struct{}{}
		r.rooms[name] = members
	}
	if len(members) >= roomSize {
		return 0, false
	}
	members[p] = struct{}{}
	r.nextActor++
	return r.nextActor, true
}

func (r *relay) leave(name string, p *peer) {
	r.mu.Lock()
	defer r.mu.Unlock()
	delete(r.rooms[name], p)
	if len(r.rooms[name]) == 0 {
		delete(r.rooms, name)
	}
}

// recipients copies the room's members so the sends run outside the relay's lock.
func (r *relay) recipients(name string, self *peer, all bool, into []*peer) []*peer {
	r.mu.Lock()
	defer r.mu.Unlock()
	for p := range r.rooms[name] {
		if all || p != self {
			into = append(into, p)
		}
	}
	return into
}

var upgrader = websocket.Upgrader{ReadBufferSize: 4096, WriteBufferSize: 4096}

func (r *relay) serve(w http.ResponseWriter, req *http.Request) {
	name := req.URL.Query().Get("room")
	conn, err := upgrader.Upgrade(w, req, nil)
	if err != nil {
		return
	}
	defer conn.Close()
	if name == "" {
		closeWith(conn, 4000, "room required")
		return
	}
	self := &peer{conn: conn}
	actor, ok := r.enter(name, self)
	if !ok {
		closeWith(conn, 4001, "room full")
		return
	}
	defer r.leave(name, self)
	var to []*peer
	for {
		_, data, err := conn.ReadMessage()
		if err != nil {
			return
		}
		var in inbound
		if json.Unmarshal(data, &in) != nil {
			closeWith(conn, 4002, "bad json")
			return
		}
		out, _ := json.Marshal(outbound{E: in.E, From: actor, D: in.D})
		to = r.recipients(name, self, in.To == "all", to[:0])
		for _, p := range to {
			p.send(out)
		}
	}
}

func closeWith(conn *websocket.Conn, code int, why string) {
	_ = conn.WriteMessage(websocket.CloseMessage, websocket.FormatCloseMessage(code, why))
}

func main() {
	r := &relay{rooms: map[string]map[*peer]struct{}{}}
	address := "127.0.0.1:" + os.Getenv("PORT")
	log.Printf("gorilla relay on %s", address)
	log.Fatal(http.ListenAndServe(address, http.HandlerFunc(r.serve)))
}
