#pragma once

#include <cstdint>
#include <span>

namespace gep::operators {

// An element of `length` codes starting at `elementStart`, inserted at `site`
// in the head of `headLength` positions of the gene that starts at `geneStart`.
struct HeadInsertion {
  int geneStart;
  int headLength;
  int site;
  int elementStart;
  int length;
};

// Writes `target` as `source` with the element inserted: the head from the
// site on moves `length` places towards the tail. Only head positions change:
// codes of the element or of the old head that would pass the head's end are
// lost, and the tail and the other genes are unchanged. The element is read
// from `source`, so an element that overlaps the head is copied as it stood
// before; an element that would run past the chromosome's end stops there.
void InsertIntoHead(std::span<const std::int32_t> source, std::span<std::int32_t> target,
                    const HeadInsertion& insertion);

}  // namespace gep::operators
