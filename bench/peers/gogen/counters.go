package main

import (
	"sync"
	"sync/atomic"
)

// What a run counts; any error kind also keeps the first few messages for the log.
type counters struct {
	conns, openErrors, disconnects, sendErrors, misrouted, duplicated atomic.Int64
	sentMeasured, receivedMeasured, inWindow, behind                  atomic.Int64

	mu    sync.Mutex
	first []string
}

func (c *counters) note(kind *atomic.Int64, err error) {
	kind.Add(1)
	c.mu.Lock()
	defer c.mu.Unlock()
	if len(c.first) < 3 {
		c.first = append(c.first, err.Error())
	}
}

func (c *counters) firstErrors() []string {
	c.mu.Lock()
	defer c.mu.Unlock()
	return append([]string{}, c.first...)
}
