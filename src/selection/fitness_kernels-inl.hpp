// The fitness kernels that work on many cases at once: linking genes by
// addition and scoring by the absolute measure. Every sum and distance is
// worked a register of cases at a time, with the same IEEE operations per case
// as one case at a time, so every sum and distance is the same to the bit.
// Compiled once per vector width by expression/for_each_width-inl.hpp, inside
// fitness.cpp; no include guard.

// Addition keeps its literal rule: the genes are added in order from zero,
// ((0 + gene 0) + gene 1) + gene 2, and every partial sum is checked (zero
// plus a gene turns -0 into +0, and checks a gene that is a terminal alone).
// Each register of cases is summed over all the genes before it is stored.
// `genes` holds the chromosome's genes one after another, each at every case.
// Returns false when a sum reaches +infinity or NaN.
template <typename Cases, typename Genes>
bool AddGenes(const double* genes, Genes geneCount, double overflowLimit, double* linkedOutputs,
              Cases cases) {
  const std::size_t caseCount = cases.size();
  return !AnyLaneFails(cases, [&](std::size_t k, auto width) {
    using Vector = decltype(width);
    Vector sum = Splat<Vector>(0.0);
    MaskOf<Vector> failed{};
    for (std::size_t gene = 0; gene < geneCount; ++gene) {
      sum += Load<Vector>(genes + gene * caseCount + k);
      failed |= Overflows(sum, overflowLimit);
    }
    Store(linkedOutputs + k, sum);
    return failed;
  });
}

// Adds the contributions of the cases to `fitness`, the sum so far: each case
// adds range - distance, a distance above the selection range counting as the
// range and one within the precision as 0.
template <typename Cases>
double Score(double fitness, const double* linkedOutputs, const double* targets,
             double selectionRange, double precision, Cases cases) {
  AnyLaneFails(cases, [&](std::size_t k, auto width) {
    using Vector = decltype(width);
    const Vector range = Splat<Vector>(selectionRange);
    const Vector zero = Splat<Vector>(0.0);
    Vector distance = Load<Vector>(targets + k) - Load<Vector>(linkedOutputs + k);
    distance = distance < zero ? -distance : distance;
    // "Not above" the precision, so an unordered distance is a hit.
    distance = distance > range ? range : (distance > Splat<Vector>(precision) ? distance : zero);
    const Vector contribution = range - distance;
    // The contributions are added in case order, as one case at a time would.
    for (std::size_t lane = 0; lane < LaneCount<Vector>(); ++lane) fitness += contribution[lane];
    return MaskOf<Vector>{};
  });
  return fitness;
}

// The entries a run calls through pointers, for counts read at run time.
bool AddGenesAtRows(const double* genes, std::size_t geneCount, double overflowLimit,
                    double* linkedOutputs, std::size_t rows) {
  return AddGenes(genes, geneCount, overflowLimit, linkedOutputs, AnyCases{rows});
}

double ScoreAtRows(double fitness, const double* linkedOutputs, const double* targets,
                   double selectionRange, double precision, std::size_t rows) {
  return Score(fitness, linkedOutputs, targets, selectionRange, precision, AnyCases{rows});
}
