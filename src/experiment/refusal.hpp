#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace gep::experiment {

// A user's input that cannot be used: where it was stated (a file's name,
// "--set" or an option; none when the input is the command's own argument),
// the key when there is one, and the reason.
struct Refusal {
  std::optional<std::string> where;
  std::string key;
  std::string reason;

  // "WHERE: KEY: REASON", without "KEY: " when there is no key and without
  // "WHERE: " when there is no place.
  std::string Text() const {
    std::string text = where ? *where + ": " : std::string();
    if (!key.empty()) text += key + ": ";
    return text + reason;
  }
};

// A reader's result: the value, or why there is none.
template <typename T>
class Expected {
 public:
  // Either converts implicitly, so a reader returns its value or its refusal as it stands.
  Expected(T value) : state_(std::move(value)) {}
  Expected(Refusal refusal) : state_(std::move(refusal)) {}

  bool has_value() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return has_value(); }

  T& operator*() {
    assert(has_value());
    return std::get<T>(state_);
  }
  const T& operator*() const {
    assert(has_value());
    return std::get<T>(state_);
  }
  T* operator->() { return &**this; }
  const T* operator->() const { return &**this; }

  const Refusal& refusal() const {
    assert(!has_value());
    return std::get<Refusal>(state_);
  }

 private:
  std::variant<T, Refusal> state_;
};

// A check's verdict: nothing when it passes, the refusal otherwise.
using Verdict = std::optional<Refusal>;

}  // namespace gep::experiment
