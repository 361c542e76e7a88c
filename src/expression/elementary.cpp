/*
 * Reports on stderr that the elementary-function library was not built in, then aborts the
 * program.
 */
#include "expression/elementary.hpp"

#include <cstdio>
#include <cstdlib>

namespace gep::expression {

void ElementaryLibraryMissing() {
  std::fputs("gep: this program was built without the library of sin, cos, tan, tanh and cbrt\n",
             stderr);
  std::abort();
}

}  // namespace gep::expression
