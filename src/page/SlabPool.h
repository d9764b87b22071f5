#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace lumora {

// Fixed-size slabs with a free list: a chapter holds tens of thousands of
// cells, and one allocation per cell would dominate opening a page.
template <typename T, size_t SlabCount> class SlabPool {
public:
    SlabPool() = default;
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;
    ~SlabPool() { releaseAll(); }

    T* make()
    {
        void* raw;
        if (free_) {
            raw = free_;
            free_ = free_->next;
        } else {
            if (slabs_.empty() || used_ == SlabCount) {
                slabs_.push_back(static_cast<Slot*>(::operator new(sizeof(Slot) * SlabCount)));
                used_ = 0;
            }
            raw = &slabs_.back()[used_++];
        }
        ++live_;
        return new (raw) T();
    }

    void destroy(T* item)
    {
        item->~T();
        auto* slot = reinterpret_cast<Slot*>(item);
        slot->next = free_;
        free_ = slot;
        --live_;
    }

    // Frees every slab; the caller has destroyed the objects that need it.
    void releaseAll()
    {
        for (Slot* slab : slabs_)
            ::operator delete(slab);
        slabs_.clear();
        free_ = nullptr;
        used_ = SlabCount;
        live_ = 0;
    }

    size_t bytes() const { return slabs_.size() * sizeof(Slot) * SlabCount; }
    size_t live() const { return live_; }

private:
    union Slot {
        Slot* next;
        alignas(T) unsigned char storage[sizeof(T)];
    };
    std::vector<Slot*> slabs_;
    Slot* free_ = nullptr;
    size_t used_ = SlabCount;
    size_t live_ = 0;
};

} // namespace lumora
