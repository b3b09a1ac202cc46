/*
 * Two entry points for the host's XSLT and XPath functions, each serving more than one
 * function_id. They turn the parameters into UTF-8 text or paths and pass the answer to SetResult,
 * all inside run_xml_external.
 */
#include "text/xml/xslt_functions.h"

#include "core/parameters.h"
#include "core/results.h"
#include "files/parameter_file_text.h"
#include "text/xml/xml_call.h"
#include "text/xml/xpath_query.h"
#include "text/xml/xslt_transform.h"

VL_EXTERNAL_FUNCTION(VL_XSLTApply) {
  return run_xml_external([&] {
    if (function_id == 115) {
      // The XML from a container or a file; the same parameter read as a path is its URL.
      const std::string xml = ParameterPathOrContainerAsUTF8(parameters, 0, 0, 0, "");
      // Parameter 2 is the output path: when it is not empty the result is saved there and the
      // returned text is empty.
      SetResult(ApplyXSLTInMemory(xml, ParameterAsUTF8String(parameters, 1),
                                  ParameterAsPath(parameters, 2), ParameterAsPath(parameters, 0)),
                result);
    } else {
      SetResult(ApplyXSLTInMemory(ParameterAsUTF8String(parameters, 0),
                                  ParameterAsUTF8String(parameters, 1), {}, {}),
                result);
    }
  });
}

VL_EXTERNAL_FUNCTION(VL_XPath) {
  return run_xml_external([&] {
    const std::string namespaces =
        parameters.Size() > 2 ? ParameterAsUTF8String(parameters, 2) : std::string();
    // Id 201 chooses by parameter 3: true gives text, false the first node as XML. Other ids keep
    // the value list.
    int kind = vl_xpath::kAsValueList;
    if (function_id == 201)
      kind = ParameterAsBoolean(parameters, 3, true) ? vl_xpath::kAsText : vl_xpath::kAsXML;
    SetResult(ApplyXPathExpression(ParameterAsUTF8String(parameters, 0),
                                   ParameterAsUTF8String(parameters, 1), namespaces, kind),
              result);
  });
}
