// Allocations made to fail on the test's own thread, for the guards at the
// exports: while a FailingAllocations object lives, every operator new of
// this thread (or only those of one size) fails as when memory runs out.
#pragma once

#include <cstddef>

namespace kbtest {

class FailingAllocations {
public:
    // size 0: every allocation fails; else only those of exactly `size` bytes.
    explicit FailingAllocations(size_t size = 0);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations &) = delete;
    FailingAllocations &operator=(const FailingAllocations &) = delete;
    // How many allocations were refused so far.
    static size_t refused();
};

} // namespace kbtest
