/*
 * Parses the whole text on each call, asks Poco for the array at the path and turns Poco's
 * exceptions into a result, so that none of them reaches the caller.
 */
#include "json/poco_array_size.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Parser.h>
#include <Poco/JSON/Query.h>

PocoArraySize poco_json_array_size(const std::string& json, const std::string& path) {
  try {
    // Member order is not preserved, which counting elements does not need.
    Poco::JSON::Parser parser(new Poco::JSON::ParseHandler(false));
    const Poco::Dynamic::Var parsed = parser.parse(json);
    const Poco::JSON::Query query(parsed);
    // No array there: the null pointer raises Poco's NullPointerException (code 0).
    const Poco::JSON::Array::Ptr array = query.findArray(path);
    return {static_cast<double>(array->size()), 0};
  } catch (const Poco::BadCastException&) {
    // The specific handlers stand before the general one because the first matching handler wins.
    return {0, 0};
  } catch (const Poco::InvalidAccessException&) {
    return {0, 0};
  } catch (const Poco::Exception& e) {
    return {0, static_cast<fmx::errcode>(e.code())};
  }
}
