package main

import (
	"math"
	"testing"
)

// A bucket's value must stay within the stated error of every latency that falls in it,
// across the linear part, the power-of-two boundaries and the top.
func TestBucketsKeepTheirError(t *testing.T) {
	for _, us := range []float64{0, 1, 1023, 1024, 1500, 2047, 2048, 4999, 5000, 65536, 1e6, 9e6} {
		got := valueOf(bucketOf(us))
		limit := math.Max(1, us*0.016)
		if math.Abs(got-us) > limit {
			t.Errorf("%.0f µs reads as %.1f (allowed ±%.1f)", us, got, limit)
		}
	}
}

func TestPercentilesOfAKnownSpread(t *testing.T) {
	var h histogram
	for i := 1; i <= 1000; i++ {
		h.record(float64(i * 10)) // 10 µs .. 10 ms
	}
	for _, c := range []struct{ p, want float64 }{{50, 5000}, {99, 9900}} {
		if got := h.percentile(c.p); math.Abs(got-c.want) > c.want*0.016 {
			t.Errorf("p%.0f = %.0f, want about %.0f", c.p, got, c.want)
		}
	}
	if h.max != 10000 {
		t.Errorf("max %.0f, want 10000", h.max)
	}
}
