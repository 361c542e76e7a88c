#pragma once

#include <ostream>
#include <string_view>

namespace gep::lab {

// Writes a chromosome's genes in infix, their sum, its simplified form, its
// value at each fitness case and its fitness. Spaces in the input are ignored,
// so a best-of-run line's genes can be pasted as they stand. Returns 0, or 2
// with one line on `errors` when the input is not a chromosome.
int Decode(std::string_view chromosome, std::ostream& out, std::ostream& errors);

}  // namespace gep::lab
