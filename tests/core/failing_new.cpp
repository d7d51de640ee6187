// The program's operator new and delete, over malloc and free, with the
// failures FailingAllocations asks for.
#include "failing_new.h"

#include <cstdlib>
#include <new>

namespace {

// Per thread, so a failing phase on the test's thread leaves allocations of other threads alone.
thread_local bool failing = false;
thread_local size_t failingSize = 0;
// Grows over the life of the thread and is not reset by a new FailingAllocations, so it counts
// across objects.
thread_local size_t refusedCount = 0;

bool refuse(size_t n) {
    if (!failing || (failingSize != 0 && n != failingSize)) return false;
    ++refusedCount;
    return true;
}

// malloc(0) may return null, which the callers below would take for a failure, so zero bytes are
// asked for as one.
void *allocate(size_t n) { return refuse(n) ? nullptr : std::malloc(n ? n : 1); }

} // namespace

namespace kbtest {

FailingAllocations::FailingAllocations(size_t size) {
    failingSize = size;
    failing = true;
}

// One flag serves the whole thread, so objects must not overlap: the first one destroyed ends the
// failures for both.
FailingAllocations::~FailingAllocations() { failing = false; }

size_t FailingAllocations::refused() { return refusedCount; }

} // namespace kbtest

void *operator new(size_t n) {
    if (void *p = allocate(n)) return p;
    throw std::bad_alloc();
}
void *operator new[](size_t n) {
    if (void *p = allocate(n)) return p;
    throw std::bad_alloc();
}
void *operator new(size_t n, const std::nothrow_t &) noexcept { return allocate(n); }
void *operator new[](size_t n, const std::nothrow_t &) noexcept { return allocate(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
