/*
 * Replaces the global allocation and release functions of the test executable so that, while
 * armed, each request is counted and may be refused. Arm stores the mode, K and a zero count, then
 * switches counting on; Disarm switches it off and returns the count. Every form of new goes
 * through Allocate or AllocateAligned: the throwing forms turn a refusal into std::bad_alloc, and
 * the nothrow forms return null. Every form of delete hands the memory to free.
 */
#include "allocation/failing_heap.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace gep::failing_heap {
namespace {

// The one place with state shared by the whole executable: the allocation
// functions have no other way to learn what the test wants.
std::atomic<bool> armed{false};
std::atomic<Refusal> mode{Refusal::kNone};
std::atomic<std::size_t> failing{0};
std::atomic<std::size_t> requests{0};

// Numbers requests from 1, since fetch_add returns the count before the increment. With K = 3,
// kOnlyTheKth refuses only the third request and kFromTheKth refuses the third and every later
// one. With K = 0, kFromTheKth refuses every request and kOnlyTheKth refuses none.
bool Refuses() {
  if (!armed.load(std::memory_order_relaxed)) return false;
  const std::size_t request = requests.fetch_add(1, std::memory_order_relaxed) + 1;
  switch (mode.load(std::memory_order_relaxed)) {
    case Refusal::kNone: return false;
    case Refusal::kOnlyTheKth: return request == failing.load(std::memory_order_relaxed);
    case Refusal::kFromTheKth: return request >= failing.load(std::memory_order_relaxed);
  }
  return false;
}

void* Allocate(std::size_t size) noexcept {
  if (Refuses()) return nullptr;
  // A zero-byte request asks malloc for 1 byte, so that a null result from malloc is never read as
  // a refusal and thrown as bad_alloc.
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (Refuses()) return nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + align - 1) / align * align;
  // Size 10 at alignment 16 rounds to (10 + 15) / 16 * 16 = 16; size 0 rounds to 0, and then one
  // alignment's worth is asked for instead.
  return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

}  // namespace

// armed is set last, after the mode, K and the zero count are in place.
void Arm(Refusal refusal, std::size_t k) {
  mode.store(refusal);
  failing.store(k);
  requests.store(0);
  armed.store(true);
}

// Counting stops before the count is read, so allocations made after Disarm are not included in
// the returned number.
std::size_t Disarm() {
  armed.store(false);
  return requests.load();
}

}  // namespace gep::failing_heap

using gep::failing_heap::Allocate;
using gep::failing_heap::AllocateAligned;

void* operator new(std::size_t size) {
  void* memory = Allocate(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
// The array form calls the scalar one, so each request is counted and refused only once.
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  void* memory = AllocateAligned(size, alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return ::operator new(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}

// free releases memory from both malloc and aligned_alloc, so every form of delete, sized or
// aligned, frees it the same way.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(memory);
}
