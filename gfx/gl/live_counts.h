// Debug counters of what this layer has alive: GL objects it created and not
// yet deleted, interface objects not yet destroyed. A run that releases
// everything it made ends with both at zero; the leak tests read them.
//
// A running program can be asked from outside: started with the environment
// variable TOVU_LIVE_COUNTS set (to anything), it answers each SIGUSR1 with
// one line on standard error,
//     live counts: gl objects N, interfaces M
// Without the variable no handler is installed and nothing changes.
#pragma once

struct LiveCounts {
    long glObjects;
    long interfaces;
};

LiveCounts liveCounts();

// Called by the layer itself where it creates or deletes.
void countGlObjects(long delta);
void countInterfaces(long delta);
