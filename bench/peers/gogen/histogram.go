package main

import "math"

// A log-linear latency histogram in microseconds: exact below 1024 µs, then 64 sub-buckets
// per power of two (under 1.6 % relative error) up to about 17 s. Each member's reader owns
// one, so recording needs no lock; 10 KB each keeps 18,000 members cheap.
const (
	histLinear = 1024
	histSub    = 64
	histPows   = 14
)

type histogram struct {
	counts [histLinear + histSub*histPows]uint32
	total  uint64
	max    float64
}

func bucketOf(us float64) int {
	if us < histLinear {
		if us < 0 {
			return 0
		}
		return int(us)
	}
	e := int(math.Floor(math.Log2(us))) - 10 // us / 2^e lies in [1024, 2048)
	sub := int(us/math.Exp2(float64(e+4))) - histSub
	idx := histLinear + e*histSub + sub
	if idx >= len(histogram{}.counts) {
		return len(histogram{}.counts) - 1
	}
	return idx
}

func valueOf(idx int) float64 {
	if idx < histLinear {
		return float64(idx)
	}
	e := (idx - histLinear) / histSub
	sub := (idx-histLinear)%histSub + histSub
	return (float64(sub) + 0.5) * math.Exp2(float64(e+4))
}

func (h *histogram) record(us float64) {
	h.counts[bucketOf(us)]++
	h.total++
	if us > h.max {
		h.max = us
	}
}

func (h *histogram) merge(o *histogram) {
	for i, c := range o.counts {
		h.counts[i] += c
	}
	h.total += o.total
	h.max = math.Max(h.max, o.max)
}

func (h *histogram) percentile(p float64) float64 {
	if h.total == 0 {
		return nan()
	}
	rank := uint64(math.Ceil(p / 100 * float64(h.total)))
	var seen uint64
	for i, c := range h.counts {
		seen += uint64(c)
		if seen >= rank {
			return valueOf(i)
		}
	}
	return h.max
}

func nan() float64 { return math.NaN() }
