// Debug counters of what this layer has alive: GL objects it created and not
// yet deleted, interface objects not yet destroyed. A run that releases
// everything it made ends with both at zero; the leak tests read them.
#pragma once

struct LiveCounts {
    long glObjects;
    long interfaces;
};

LiveCounts liveCounts();

// Called by the layer itself where it creates or deletes.
void countGlObjects(long delta);
void countInterfaces(long delta);
