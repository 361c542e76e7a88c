#include "genome/buffer.hpp"

namespace gep::genome {

bool FailNthCreation::MayCreate(std::string_view bufferName) {
  if (bufferName != bufferName_) return true;
  ++creations_;
  return creations_ != failingCreation_;
}

}  // namespace gep::genome
