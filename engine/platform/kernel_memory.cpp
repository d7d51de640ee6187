// The process heap and movable global memory.
//
// Heap blocks carry their size in a header in front of the block, so HeapSize
// and HeapReAlloc need no lookup. Global memory is issued as handles (family
// Global), never addresses; GlobalLock gives the address.
#include "platform/win_kernel.h"
#include "platform/handle_table.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace win {

namespace {

// Keeps the block after the header aligned as malloc aligns it.
struct alignas(alignof(std::max_align_t)) HeapHeader {
    // The bytes the caller asked for, header not counted. HeapSize reports it and HeapReAlloc
    // measures growth against it, so each call that sizes a block must store it.
    SIZE_T size;
};

HANDLE const processHeap = handleFromValue<HANDLE>(0x7E000001);

// Steps back one header from the caller's address. That holds only for a non-null address returned
// by HeapAlloc or HeapReAlloc, so callers deal with null first.
HeapHeader *headerOf(LPCVOID mem) {
    return reinterpret_cast<HeapHeader *>(const_cast<char *>(static_cast<const char *>(mem))) - 1;
}

bool heapOk(HANDLE heap) {
    if (heap == processHeap) return true;
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
}

// size is what the caller asked for and can be smaller than the storage behind data: a zero-sized
// block owns one byte, and a locked block shrinks without giving storage back. locks counts the
// GlobalLock calls not yet undone.
struct GlobalBlock {
    std::unique_ptr<unsigned char[]> data;
    SIZE_T size = 0;
    unsigned locks = 0;
};

HandleTable<GlobalBlock> &globals() {
    static HandleTable<GlobalBlock> table(HandleFamily::Global);
    return table;
}

// Zero-sized blocks still get one byte, so a lock gives a usable address.
std::unique_ptr<unsigned char[]> newBytes(SIZE_T bytes, bool zero) {
    SIZE_T n = bytes ? bytes : 1;
    // The nothrow form gives null on failure, which lets callers set an error code instead of
    // passing on an exception.
    std::unique_ptr<unsigned char[]> p(new (std::nothrow) unsigned char[n]);
    if (p && zero) std::memset(p.get(), 0, n);
    return p;
}

GlobalBlock *findGlobal(HGLOBAL mem) {
    GlobalBlock *b = globals().get(handleValue(mem));
    if (!b) SetLastError(ERROR_INVALID_HANDLE);
    return b;
}

} // namespace

HANDLE GetProcessHeap() { return processHeap; }

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (!heapOk(heap)) return nullptr;
    // Without this test the sum below could wrap to a tiny allocation: with a 16-byte header,
    // SIZE_MAX bytes would come out as 15.
    if (bytes > SIZE_MAX - sizeof(HeapHeader)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void *raw = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, sizeof(HeapHeader) + bytes)
                                           : std::malloc(sizeof(HeapHeader) + bytes);
    if (!raw) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto *h = static_cast<HeapHeader *>(raw);
    h->size = bytes;
    // The caller's block starts right behind the header, so it must go back through HeapFree and
    // not straight to free.
    return h + 1;
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
    if (!heapOk(heap)) return nullptr;
    if (!mem) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bytes > SIZE_MAX - sizeof(HeapHeader)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HeapHeader *old = headerOf(mem);
    // Read before realloc, which may free the old block along with its header.
    SIZE_T oldSize = old->size;
    auto *h = static_cast<HeapHeader *>(std::realloc(old, sizeof(HeapHeader) + bytes));
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY); // the old block stays valid
        return nullptr;
    }
    h->size = bytes;
    // Only the new tail is cleared: growing from 10 to 25 bytes zeroes bytes 10 to 24 and keeps
    // the first 10.
    if ((flags & HEAP_ZERO_MEMORY) && bytes > oldSize)
        std::memset(reinterpret_cast<char *>(h + 1) + oldSize, 0, bytes - oldSize);
    return h + 1;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID mem) {
    if (!heapOk(heap)) return FALSE;
    // Freeing null does nothing and still counts as success.
    if (mem) std::free(headerOf(mem));
    return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID mem) {
    // Failure is -1 because 0 is a valid size for a block.
    if (!heapOk(heap)) return static_cast<SIZE_T>(-1);
    if (!mem) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return static_cast<SIZE_T>(-1);
    }
    return headerOf(mem)->size;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    auto block = std::make_unique<GlobalBlock>();
    block->data = newBytes(bytes, flags & GMEM_ZEROINIT);
    if (!block->data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block->size = bytes;
    uint32_t h = globals().add(std::move(block));
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return handleFromValue<HGLOBAL>(h);
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    GlobalBlock *b = findGlobal(mem);
    if (!b) return nullptr;
    // A locked block moves only when the caller allows it, so addresses
    // handed out by GlobalLock stay valid otherwise.
    if (b->locks && !(flags & GMEM_MOVEABLE) && bytes > b->size) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (b->locks && !(flags & GMEM_MOVEABLE)) {
        // The storage stays, so locked addresses hold, but the recorded size is the new limit:
        // after shrinking from 100 to 40, a locked request for 60 is refused.
        b->size = bytes; // shrinking in place
        return mem;
    }
    // The new storage is made before the old is touched, so a failure leaves the block as it was.
    auto data = newBytes(bytes, false);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Growing from 8 to 20 bytes copies 8; bytes 8 to 19 are zeroed only with GMEM_ZEROINIT and
    // are otherwise undefined.
    SIZE_T keep = bytes < b->size ? bytes : b->size;
    if (keep) std::memcpy(data.get(), b->data.get(), keep);
    if (bytes > keep) {
        if (flags & GMEM_ZEROINIT) std::memset(data.get() + keep, 0, bytes - keep);
    }
    // This frees the old storage, so addresses from earlier locks end here. The handle and the
    // lock count stay the same.
    b->data = std::move(data);
    b->size = bytes;
    return mem;
}

LPVOID GlobalLock(HGLOBAL mem) {
    GlobalBlock *b = findGlobal(mem);
    if (!b) return nullptr;
    ++b->locks;
    return b->data.get();
}

BOOL GlobalUnlock(HGLOBAL mem) {
    GlobalBlock *b = findGlobal(mem);
    if (!b) return FALSE;
    if (b->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // The last unlock also returns FALSE and is told from a failure only by ERROR_SUCCESS. TRUE
    // means that locks remain: after two GlobalLock calls the first unlock gives TRUE, the second
    // FALSE.
    if (--b->locks == 0) {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    return TRUE;
}

SIZE_T GlobalSize(HGLOBAL mem) {
    GlobalBlock *b = findGlobal(mem);
    // A result of 0 means either an empty block or a bad handle; findGlobal sets the error only
    // for the latter.
    return b ? b->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    if (!mem) return nullptr;
    if (!globals().remove(handleValue(mem))) {
        SetLastError(ERROR_INVALID_HANDLE);
        // Handing the handle back is the sign of failure; null means it was freed.
        return mem;
    }
    return nullptr;
}

} // namespace win
