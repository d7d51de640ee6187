// Typed handle tables of the platform layer.
//
// A handle's value is (family << 24) | index with index >= 1, so every handle
// is a positive 31-bit number, unique among live objects of all families, and
// its family can be told from the value alone (SelectObject needs that). A
// stale or foreign value finds nothing: lookups check family, range and the
// slot's liveness, and never touch memory they were not given.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace win {

enum class HandleFamily : uint32_t {
    None = 0,
    File = 1,
    Mutex = 2,
    Mapping = 3,
    Global = 4,
    RegKey = 5,
    Module = 6,
    Dc = 10,
    Window = 11,
    Bitmap = 12,
    Pen = 13,
    Brush = 14,
    Font = 15,
    Region = 16,
    Palette = 17,
    EnhMetaFile = 18,
    Printer = 20, // spooler printer handles
};

constexpr uint32_t HANDLE_INDEX_BITS = 24;
constexpr uint32_t HANDLE_INDEX_MASK = (1u << HANDLE_INDEX_BITS) - 1;

inline HandleFamily familyOfHandle(uint32_t value) {
    return static_cast<HandleFamily>(value >> HANDLE_INDEX_BITS);
}

// Owns objects of one family. Freed indexes are reused oldest-first, so a
// handle closed just now is not handed out again at once.
template <class T> class HandleTable {
public:
    explicit HandleTable(HandleFamily family) : family_(family) {}

    uint32_t add(std::unique_ptr<T> object) {
        std::lock_guard<std::mutex> lock(mutex_);
        uint32_t index;
        if (freeList_.size() > 64) {
            index = freeList_.front();
            freeList_.erase(freeList_.begin());
        } else {
            if (slots_.size() >= HANDLE_INDEX_MASK) return 0;
            slots_.emplace_back();
            index = static_cast<uint32_t>(slots_.size()); // 1-based
        }
        slots_[index - 1] = std::move(object);
        return (static_cast<uint32_t>(family_) << HANDLE_INDEX_BITS) | index;
    }

    T *get(uint32_t value) const {
        std::lock_guard<std::mutex> lock(mutex_);
        uint32_t index = indexOf(value);
        if (index == 0) return nullptr;
        return slots_[index - 1].get();
    }

    // Removes and returns the object; null for an unknown handle.
    std::unique_ptr<T> remove(uint32_t value) {
        std::lock_guard<std::mutex> lock(mutex_);
        uint32_t index = indexOf(value);
        if (index == 0) return nullptr;
        std::unique_ptr<T> out = std::move(slots_[index - 1]);
        freeList_.push_back(index);
        return out;
    }

    template <class F> void forEach(F &&f) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i])
                f(static_cast<uint32_t>((static_cast<uint32_t>(family_) << HANDLE_INDEX_BITS) | (i + 1)),
                  *slots_[i]);
    }

    HandleFamily family() const { return family_; }

private:
    uint32_t indexOf(uint32_t value) const {
        if (familyOfHandle(value) != family_) return 0;
        uint32_t index = value & HANDLE_INDEX_MASK;
        if (index == 0 || index > slots_.size() || !slots_[index - 1]) return 0;
        return index;
    }

    HandleFamily family_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<T>> slots_;
    std::vector<uint32_t> freeList_;
};

} // namespace win
