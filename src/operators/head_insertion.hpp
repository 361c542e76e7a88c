#pragma once

#include <cstdint>
#include <span>

namespace gep::operators {

// The heads and tails of a chromosome read as one sequence, passing over the
// constants' domain after each tail: what an element may be taken from.
// Without constants the sequence is the chromosome itself.
struct ExpressedSequence {
  int expressedLength = 0;  // a gene's head and tail
  int domainLength = 0;

  // The chromosome position of sequence index `index`.
  int Position(int index) const {
    if (domainLength == 0) return index;
    return index / expressedLength * (expressedLength + domainLength) + index % expressedLength;
  }
  // The sequence index of chromosome position `position`, which lies in a head or tail.
  int IndexOf(int position) const {
    if (domainLength == 0) return position;
    return position / (expressedLength + domainLength) * expressedLength +
           position % (expressedLength + domainLength);
  }
  // The sequence's length in a chromosome of `chromosomeLength` positions.
  int Size(int chromosomeLength) const {
    if (domainLength == 0) return chromosomeLength;
    return chromosomeLength / (expressedLength + domainLength) * expressedLength;
  }
};

// An element of `length` codes starting at `elementStart` (an index of the
// expressed sequence), inserted at `site` in the head of `headLength`
// positions of the gene that starts at `geneStart`.
struct HeadInsertion {
  int geneStart;
  int headLength;
  int site;
  int elementStart;
  int length;
  ExpressedSequence sequence;
};

// Writes `target` as `source` with the element inserted: the head from the
// site on moves `length` places towards the tail. Only head positions change:
// codes of the element or of the old head that would pass the head's end are
// lost, and the tail and the other genes are unchanged. The element is read
// from `source`, so an element that overlaps the head is copied as it stood
// before; an element that would run past the expressed sequence's end stops
// there.
void InsertIntoHead(std::span<const std::int32_t> source, std::span<std::int32_t> target,
                    const HeadInsertion& insertion);

}  // namespace gep::operators
