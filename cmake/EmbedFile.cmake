# Writes OUTPUT, a C++ file defining the bytes of INPUT as kLocalizableStrings (NUL-terminated)
# and its length as kLocalizableStringsSize.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT}
  "#include <cstddef>\n"
  "extern const char kLocalizableStrings[];\n"
  "extern const std::size_t kLocalizableStringsSize;\n"
  "const char kLocalizableStrings[] = {${bytes}0x00};\n"
  "const std::size_t kLocalizableStringsSize = ${size};\n")
