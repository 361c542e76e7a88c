#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <ostream>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace gep::genome {

// Thrown when a named buffer cannot be created; the run's entry point turns it
// into the program's memory message. It holds only a view of the name, which is
// a string literal, so that reporting a full heap does not need the heap.
class OutOfMemory {
 public:
  explicit OutOfMemory(std::string_view bufferName) noexcept : bufferName_(bufferName) {}
  std::string_view bufferName() const noexcept { return bufferName_; }
  // Writes the console text, for example "Error! No memory for pParseTree!!",
  // piece by piece.
  void WriteMessage(std::ostream& out) const {
    out << "Error! No memory for " << bufferName_ << "!!";
  }

 private:
  std::string_view bufferName_;
};

// Keeps the storage of released buffers for later creations of the same size,
// so that a run's per-generation buffers stop going to the heap after the first
// generation. It belongs to one run and is used by one thread at a time.
class StorageRecycler {
 public:
  StorageRecycler() = default;
  StorageRecycler(const StorageRecycler&) = delete;
  StorageRecycler& operator=(const StorageRecycler&) = delete;
  ~StorageRecycler();

  // Storage of exactly `bytes` bytes, kept or new from the heap; nullptr when
  // the heap refuses.
  void* Take(std::size_t bytes);
  // Keeps the storage for a later Take, or returns it to the heap when full.
  void Give(void* storage, std::size_t bytes);

 private:
  struct Block {
    void* storage = nullptr;
    std::size_t bytes = 0;
  };
  // More than the buffers a run holds at once.
  static constexpr std::size_t kMaxBlocks = 24;
  std::array<Block, kMaxBlocks> blocks_{};
  std::size_t blockCount_ = 0;
};

// Decides whether a named buffer may be created; tests use it to make a chosen
// creation fail.
class AllocationPolicy {
 public:
  virtual ~AllocationPolicy() = default;
  virtual bool MayCreate(std::string_view bufferName) = 0;
  // Where the storage of created buffers comes from; nullptr for the heap.
  virtual StorageRecycler* recycler() { return nullptr; }
};

// The real heap: every creation is attempted.
class HeapAllocation final : public AllocationPolicy {
 public:
  bool MayCreate(std::string_view) override { return true; }
};

// Asks another policy about every creation, in the same order and count, and
// takes the storage from a recycler of its own, which outlives the buffers it
// serves as long as this policy does.
class RecyclingAllocation final : public AllocationPolicy {
 public:
  explicit RecyclingAllocation(AllocationPolicy& decider) : decider_(decider) {}
  bool MayCreate(std::string_view bufferName) override { return decider_.MayCreate(bufferName); }
  StorageRecycler* recycler() override { return &recycler_; }

 private:
  AllocationPolicy& decider_;
  StorageRecycler recycler_;
};

// A fixed-size array owned by its creator and released when it ends. Only
// plain values are kept: storage moves between buffers of different types.
template <typename T>
class Buffer {
  static_assert(std::is_trivially_default_constructible_v<T> &&
                std::is_trivially_destructible_v<T>);

 public:
  Buffer() = default;
  Buffer(T* data, std::size_t size, StorageRecycler* recycler)
      : data_(data), size_(size), recycler_(recycler) {}
  Buffer(Buffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        recycler_(std::exchange(other.recycler_, nullptr)) {}
  Buffer& operator=(Buffer&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      recycler_ = std::exchange(other.recycler_, nullptr);
    }
    return *this;
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { Release(); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::span<T> span() { return {data_, size_}; }
  std::span<const T> span() const { return {data_, size_}; }
  T& operator[](std::size_t index) { return data_[index]; }
  const T& operator[](std::size_t index) const { return data_[index]; }

 private:
  void Release() {
    if (data_ == nullptr) return;
    if (recycler_ != nullptr) {
      recycler_->Give(data_, size_ * sizeof(T));
    } else {
      ::operator delete(data_);
    }
    data_ = nullptr;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  StorageRecycler* recycler_ = nullptr;
};

// Creates a buffer of `count` elements, left uninitialised as the program's
// arrays are; throws OutOfMemory carrying the name when it cannot. The policy is
// asked at every creation, whether or not the storage is new.
template <typename T>
Buffer<T> CreateBuffer(AllocationPolicy& allocation, std::size_t count, std::string_view name) {
  if (!allocation.MayCreate(name)) throw OutOfMemory(name);
  StorageRecycler* const recycler = allocation.recycler();
  const std::size_t bytes = count * sizeof(T);
  // The nothrow form lets a refused heap request take the same path as a
  // refused policy.
  void* const storage =
      recycler != nullptr ? recycler->Take(bytes) : ::operator new(bytes, std::nothrow);
  if (storage == nullptr) throw OutOfMemory(name);
  T* const data = static_cast<T*>(storage);
  std::uninitialized_default_construct_n(data, count);
  return Buffer<T>(data, count, recycler);
}

}  // namespace gep::genome
