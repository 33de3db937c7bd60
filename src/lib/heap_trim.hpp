// Hands the heap's free pages back to the system after large work. The allocator keeps what a
// large command freed (a listing, a link index's pages, an answer's text) resident in its arenas;
// a trim a moment after such work returns it, so that the process settles near what it holds.
#pragma once

namespace orvane {

// A large piece of work ended (any thread): the heap is trimmed about a second later, at most
// once a second while such work goes on, on a thread of its own.
void heap_trim_soon();

}  // namespace orvane
