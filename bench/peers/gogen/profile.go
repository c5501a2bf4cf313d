package main

import (
	"os"
	"runtime/pprof"
)

// profileTo writes a CPU profile of the whole run to path (GOGEN_CPUPROFILE), for finding
// what the generator itself spends per delivery.
func profileTo(path string) func() {
	f, err := os.Create(path)
	if err != nil {
		fail("cannot write the profile: " + err.Error())
	}
	if err := pprof.StartCPUProfile(f); err != nil {
		fail("cannot profile: " + err.Error())
	}
	return func() { pprof.StopCPUProfile(); f.Close() }
}
