// The process's standard streams, set up before main runs.
//
// Descriptors 0, 1 and 2 that the starting shell left closed (`tovu >&-`)
// are opened on /dev/null first of all: the next descriptor opened takes the
// lowest free number, and the X connection or the compile helper's socket
// on number 1 would receive the console lines as their own bytes.
//
// Standard output becomes a stream whose lines a thread of their own writes
// to descriptor 1, through a bounded queue, so that a console that stops
// reading (Ctrl+S in a terminal, a pipe nobody reads) never holds up the
// thread that prints. Lines keep their order and text; when the queue is
// full, further lines are counted and dropped, and one line says how many
// once the console takes lines again.
#pragma once

// Waits until the console lines printed so far are written, giving up once
// the console has taken none for a second. For the ends of the program that
// skip exit's handlers (a normal exit waits by itself). Async-signal-safe.
void finishConsoleLines();

// Whether descriptor 0, 1 or 2 was closed when the process started (and is
// now open on /dev/null): output meant for it is lost.
bool standardStreamWasClosed(int descriptor);
