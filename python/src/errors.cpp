/*
 * Turns library refusals and wrong types into Python ValueError and TypeError, and registers a
 * translator that makes a genome::OutOfMemory escaping a binding a MemoryError carrying the
 * buffer's own message.
 */
#include "errors.hpp"

#include <exception>
#include <sstream>
#include <string>

#include "genome/buffer.hpp"

namespace gep::python {

void ThrowRefusal(const experiment::Refusal& refusal) {
  experiment::Refusal stated = refusal;
  // A refusal placed at the settings source loses its place, so Python reads just key and reason.
  if (stated.where == kSettingsSource) stated.where.reset();
  throw pybind11::value_error(stated.Text());
}

void ThrowTypeError(std::string_view key, std::string_view expected) {
  throw pybind11::type_error(std::string(key) + ": expected " + std::string(expected));
}

void RegisterErrorTranslators() {
  pybind11::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const genome::OutOfMemory& failure) {
      std::ostringstream message;
      failure.WriteMessage(message);
      PyErr_SetString(PyExc_MemoryError, message.str().c_str());
    }
  });
}

}  // namespace gep::python
