// Number lists treated as vectors.
#pragma once

#include <vector>

// Sum of the products of the pairs, over as many pairs as the shorter list has values.
double dot_product(const std::vector<double>& a, const std::vector<double>& b) noexcept;
// Square root of the summed squared differences of the pairs; 0 unless that sum is above 0.
double euclidean_distance(const std::vector<double>& a, const std::vector<double>& b) noexcept;
