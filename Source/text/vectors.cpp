/*
 * Both functions walk the two lists in step and stop at the shorter, so an empty list gives 0. For
 * {1, 2, 3} and {4, 5} the dot product is 4 + 10 = 14.
 */
#include "text/vectors.h"

#include <algorithm>
#include <cmath>

double dot_product(const std::vector<double>& a, const std::vector<double>& b) noexcept {
  const auto pairs = std::min(a.size(), b.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < pairs; ++i) sum += a[i] * b[i];
  return sum;
}

double euclidean_distance(const std::vector<double>& a, const std::vector<double>& b) noexcept {
  const auto pairs = std::min(a.size(), b.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < pairs; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  // {1, 2} and {4, 6} give 9 + 16 = 25, so 5. A NaN sum fails the comparison and gives 0.
  return sum > 0 ? std::sqrt(sum) : 0.0;
}
