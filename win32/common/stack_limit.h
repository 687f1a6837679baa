// The stack the process runs on, made sure of before main: the GL driver
// compiles shaders on the calling thread and on threads of its own, whose
// stacks take their size from the stack limit at the start of the process.
// Under `ulimit -s 64` the program faulted in the driver with no line.
#pragma once

// Called first thing at start-up. Where the stack limit is below what the
// program needs and the hard limit allows more, the limit is raised and
// the executable started again with the same arguments (a running main
// thread keeps the stack it was given); where it does not, one line on
// standard error says so and the process ends with exit code 1.
void ensureStackLimit(char** argv, char** envp);
