#pragma once
// Components of one type live side by side in slabs instead of scattered through the heap, so
// a frame pass over thousands of them reads memory in order. Blocks are reused once the last
// handle to a component is gone; the slabs themselves stay for the whole process (handles held
// in process-wide fields may outlive every scene). Sanitizer builds allocate each component on
// its own, so that a use after free is still caught.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace busline {

namespace pool_detail {

class BlockPool {
 public:
  BlockPool(std::size_t size, std::size_t align) : size_((size + align - 1) / align * align), align_(align) {}
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  /// Only pools made for a while (tests) end; the components' own pools never do.
  ~BlockPool() {
    for (void* slab : slabs_) ::operator delete(slab, std::align_val_t(align_));
  }
  void* take() {
    if (free_) {
      Node* n = free_;
      free_ = n->next;
      return n;
    }
    if (left_ < size_) {
      const std::size_t slab = std::max<std::size_t>(kSlabBytes, size_);
      next_ = static_cast<char*>(::operator new(slab, std::align_val_t(align_)));
      slabs_.push_back(next_);
      left_ = slab;
    }
    void* p = next_;
    next_ += size_;
    left_ -= size_;
    return p;
  }
  void give(void* p) {
    Node* n = static_cast<Node*>(p);
    n->next = free_;
    free_ = n;
  }

 private:
  static constexpr std::size_t kSlabBytes = 64 * 1024;
  struct Node {
    Node* next;
  };
  std::size_t size_, align_;
  Node* free_ = nullptr;
  char* next_ = nullptr;
  std::size_t left_ = 0;
  std::vector<void*> slabs_;
};

/// One pool per allocated type (the shared pointer's block of a component type), never destroyed.
template <class U>
BlockPool& pool_of() {
  static BlockPool* pool = new BlockPool(std::max(sizeof(U), sizeof(void*)), std::max(alignof(U), alignof(void*)));
  return *pool;
}

template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}  // NOLINT: rebinding, as allocators do
  T* allocate(std::size_t n) {
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
    return static_cast<T*>(pool_of<T>().take());
  }
  void deallocate(T* p, std::size_t n) {
    if (n != 1) {
      ::operator delete(p, std::align_val_t(alignof(T)));
      return;
    }
    pool_of<T>().give(p);
  }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const {
    return true;
  }
};

}  // namespace pool_detail

#if defined(__SANITIZE_ADDRESS__)
#define BUSLINE_POOLED_COMPONENTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BUSLINE_POOLED_COMPONENTS 0
#endif
#endif
#ifndef BUSLINE_POOLED_COMPONENTS
#define BUSLINE_POOLED_COMPONENTS 1
#endif

/// A new component of type T, in its type's slab.
template <class T>
std::shared_ptr<T> make_component() {
#if BUSLINE_POOLED_COMPONENTS
  return std::allocate_shared<T>(pool_detail::PoolAllocator<T>());
#else
  return std::make_shared<T>();
#endif
}

}  // namespace busline
