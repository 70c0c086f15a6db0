// The allocator's rules that the GUI thread needs, set once at the start of the program, before it
// starts a thread.
#pragma once

// Every thread gets a heap of its own, never the GUI thread's. The allocator gives each new thread
// a heap of its own only up to eight per processor; past that threads share the heaps there are,
// the GUI thread's among them. A worker that shares it holds its lock while the allocator asks the
// system for pages or gives them back (mmap, mprotect, munmap), which waits for the memory map's
// lock, tens of milliseconds while sixteen decoders fault their pages in: the GUI thread, wanting
// the same heap for its next allocation, waited as long (16 windows stepping back start 64
// decoding threads at once). Heaps of threads that ended are taken by the next threads, so the
// heaps number about the threads alive at once; each reserves address space, not memory.
void SetProcessHeapRules();
