#pragma once

// SANE's helper for the reader threads of its backends (the test backend, and among others
// the ones of many USB scanners) makes each reader cancellable at any instruction
// (asynchronous cancellation) and cancels it when a page ends or is cancelled. A reader
// caught inside malloc, free or the dynamic loader dies holding their lock, and the next
// allocation or thread start in the whole program waits for it for ever: a frozen program
// after a few hundred pages, more often the busier the machine. This program therefore
// defines pthread_setcanceltype itself (exported from the executable, so the backends loaded
// at run time reach it before the C library's) and keeps every thread's cancellation
// deferred: a reader then stops at its next write to the pipe or its next wait, where it
// holds no lock. Nothing else in the program asks for asynchronous cancellation.
namespace SaneCancellation {

// True when the program's own pthread_setcanceltype is the one in force (it found the C
// library's to hand the calls on to). Called once before SANE starts.
bool keepsDeferred();

} // namespace SaneCancellation
