/*
 * Two external functions that hand their UTF-8 parameters to validation or canonicalisation,
 * inside with_reader_codes and run_xml_external; the result is set last, so work that throws
 * leaves it unset.
 */
#include "text/xml/schema_functions.h"

#include "core/parameters.h"
#include "core/results.h"
#include "text/xml/xml_call.h"
#include "text/xml/xml_reader.h"
#include "text/xml/xml_schema.h"

VL_EXTERNAL_FUNCTION(VL_XMLValidate) {
  return run_xml_external([&] {
    with_reader_codes([&] {
      SetResult(validate_xml(ParameterAsUTF8String(parameters, 0),
                             ParameterAsUTF8String(parameters, 1)),
                result);
    });
  });
}

VL_EXTERNAL_FUNCTION(VL_XML_Canonical) {
  return run_xml_external([&] {
    with_reader_codes(
        [&] { SetResult(canonical_xml(ParameterAsUTF8String(parameters, 0)), result); });
  });
}
