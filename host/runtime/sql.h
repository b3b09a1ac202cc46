#pragma once

#include <string>
#include <vector>

#include "objects.h"
#include "vlhost/sql.h"

namespace vlhost::rt {

struct SqlResult {
  fmx::errcode code = 0;
  std::u16string text;  // empty on failure
};

// Runs one statement on the database of `file_name` (empty: the current file) with `?`
// parameters bound in order; rows and columns joined by the separators, no trailing one,
// NULL as empty text.
SqlResult execute_sql(const std::u16string& query, const std::u16string& file_name,
                      const std::vector<DataObj>& parameters, char16_t column_separator,
                      char16_t row_separator);

}  // namespace vlhost::rt
