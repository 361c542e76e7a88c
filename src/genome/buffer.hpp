#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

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

// Decides whether a named buffer may be created; tests use it to make a chosen
// creation fail.
class AllocationPolicy {
 public:
  virtual ~AllocationPolicy() = default;
  virtual bool MayCreate(std::string_view bufferName) = 0;
};

// The real heap: every creation is attempted.
class HeapAllocation final : public AllocationPolicy {
 public:
  bool MayCreate(std::string_view) override { return true; }
};

// Refuses the K-th creation (counting from 1) of one named buffer.
class FailNthCreation final : public AllocationPolicy {
 public:
  FailNthCreation(std::string bufferName, int failingCreation)
      : bufferName_(std::move(bufferName)), failingCreation_(failingCreation) {}
  bool MayCreate(std::string_view bufferName) override;

 private:
  std::string bufferName_;
  int failingCreation_;
  int creations_ = 0;
};

// A fixed-size array owned by its creator and released when it ends.
template <typename T>
class Buffer {
 public:
  Buffer() = default;
  Buffer(std::unique_ptr<T[]> data, std::size_t size) : data_(std::move(data)), size_(size) {}

  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::span<T> span() { return {data_.get(), size_}; }
  std::span<const T> span() const { return {data_.get(), size_}; }
  T& operator[](std::size_t index) { return data_[index]; }
  const T& operator[](std::size_t index) const { return data_[index]; }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0;
};

// Creates a buffer of `count` elements, left uninitialised as the program's
// arrays are; throws OutOfMemory carrying the name when it cannot.
template <typename T>
Buffer<T> CreateBuffer(AllocationPolicy& allocation, std::size_t count, std::string_view name) {
  if (!allocation.MayCreate(name)) throw OutOfMemory(name);
  // The nothrow form lets a refused heap request take the same path as a
  // refused policy; the pointer is owned on the next line.
  std::unique_ptr<T[]> data(new (std::nothrow) T[count]);
  if (data == nullptr) throw OutOfMemory(name);
  return Buffer<T>(std::move(data), count);
}

}  // namespace gep::genome
