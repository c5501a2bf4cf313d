package main

import (
	"bytes"
	"os"
	"strconv"
	"strings"
	"sync"
	"time"
)

// The server's figures come from the kernel, so a server in any language is measured alike;
// a sharded server is several processes whose figures are summed.
type procWatch struct{ pids []int }

func newProcWatch(list string) procWatch {
	var w procWatch
	for _, f := range strings.FieldsFunc(list, func(r rune) bool { return r == ',' || r == ' ' }) {
		if pid, err := strconv.Atoi(f); err == nil && pid > 0 {
			w.pids = append(w.pids, pid)
		}
	}
	return w
}

type memory struct{ rssKb, hwmKb, anonKb float64 }

func (w procWatch) memory() memory {
	if len(w.pids) == 0 {
		return memory{nan(), nan(), nan()}
	}
	var m memory
	for _, pid := range w.pids {
		text, err := os.ReadFile("/proc/" + strconv.Itoa(pid) + "/status")
		if err != nil {
			return memory{nan(), nan(), nan()}
		}
		m.rssKb += statusKb(text, "VmRSS:")
		m.hwmKb += statusKb(text, "VmHWM:")
		m.anonKb += statusKb(text, "RssAnon:")
	}
	return m
}

func statusKb(text []byte, key string) float64 {
	i := bytes.Index(text, []byte(key))
	if i < 0 {
		return nan()
	}
	fields := strings.Fields(string(text[i+len(key):]))
	if len(fields) == 0 {
		return nan()
	}
	v, err := strconv.ParseFloat(fields[0], 64)
	if err != nil {
		return nan()
	}
	return v
}

// cpuSeconds is user + system time of all threads, from /proc/PID/stat (in clock ticks of
// 1/100 s, which Linux fixes for that file whatever the kernel's own tick).
func (w procWatch) cpuSeconds() float64 {
	if len(w.pids) == 0 {
		return nan()
	}
	total := 0.0
	for _, pid := range w.pids {
		stat, err := os.ReadFile("/proc/" + strconv.Itoa(pid) + "/stat")
		if err != nil {
			return nan()
		}
		fields := strings.Fields(string(stat[bytes.LastIndexByte(stat, ')')+2:]))
		if len(fields) < 13 {
			return nan()
		}
		utime, _ := strconv.ParseFloat(fields[11], 64)
		stime, _ := strconv.ParseFloat(fields[12], 64)
		total += (utime + stime) / 100
	}
	return total
}

// trackPeak samples the RSS every 200 ms until the returned stop is called, which gives the
// highest value seen.
func (w procWatch) trackPeak(start float64) func() float64 {
	var mu sync.Mutex
	peak := start
	done := make(chan struct{})
	go func() {
		t := time.NewTicker(200 * time.Millisecond)
		defer t.Stop()
		for {
			select {
			case <-done:
				return
			case <-t.C:
				if m := w.memory(); m.rssKb == m.rssKb {
					mu.Lock()
					if m.rssKb > peak || peak != peak {
						peak = m.rssKb
					}
					mu.Unlock()
				}
			}
		}
	}()
	return func() float64 {
		close(done)
		mu.Lock()
		defer mu.Unlock()
		return peak
	}
}

func loadAverage() float64 {
	text, err := os.ReadFile("/proc/loadavg")
	if err != nil {
		return nan()
	}
	v, err := strconv.ParseFloat(strings.Fields(string(text))[0], 64)
	if err != nil {
		return nan()
	}
	return v
}
