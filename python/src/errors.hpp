#pragma once

#include <pybind11/pybind11.h>

#include <string_view>

#include "experiment/refusal.hpp"

namespace gep::python {

// Where the library states a refusal of a call's settings and given data: no
// place of its own, so Python sees "KEY: REASON".
inline constexpr std::string_view kSettingsSource = "settings";

// A refusal as Python sees it: ValueError with "KEY: REASON", the file first
// when a file stated the key.
[[noreturn]] void ThrowRefusal(const experiment::Refusal& refusal);

// A value of the wrong type: TypeError "KEY: expected WHAT".
[[noreturn]] void ThrowTypeError(std::string_view key, std::string_view expected);

// Out of memory in a named buffer becomes MemoryError, as std::bad_alloc does.
void RegisterErrorTranslators();

}  // namespace gep::python
