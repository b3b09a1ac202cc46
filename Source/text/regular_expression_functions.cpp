#include "text/regular_expression_functions.h"

#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "text/regular_expression.h"
#include "text/vectors.h"

VL_EXTERNAL_FUNCTION(VL_RegularExpression) {
  return run_external([&] {
    // Substitution exactly when the replacement was passed, even as empty text.
    const bool substitute = parameters.Size() == 4;
    // The text is matched, and used as scratch, in the buffer the host wrote it into; the
    // buffer goes before the result is handed over.
    const auto answer = [&] {
      const UTF8Buffer text = ParameterAsUTF8Buffer(parameters, 0);
      return RegularExpressionResult(std::span<char>(text.bytes.get(), text.size),
                                     ParameterAsUTF8String(parameters, 1),
                                     ParameterAsUTF8String(parameters, 2),
                                     ParameterAsUTF8String(parameters, 3), substitute);
    };
    SetResult(answer(), result);
  });
}

VL_EXTERNAL_FUNCTION(VL_VectorDotProduct) {
  return run_external([&] {
    SetResult(
        dot_product(ParameterAsVectorDouble(parameters, 0), ParameterAsVectorDouble(parameters, 1)),
        result);
  });
}

VL_EXTERNAL_FUNCTION(VL_Vector_EuclideanDistance) {
  return run_external([&] {
    SetResult(euclidean_distance(ParameterAsVectorDouble(parameters, 0),
                                 ParameterAsVectorDouble(parameters, 1)),
              result);
  });
}
