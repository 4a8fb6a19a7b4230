# Writes OUTPUT, a C++ file holding the bytes of INPUT as tovrin::spellcheck::kEmbeddedManifest.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}
  "// Generated from dictionaries.json; do not edit.\n"
  "#include <string_view>\n"
  "namespace tovrin::spellcheck {\n"
  "extern const char kEmbeddedManifestBytes[];\n"
  "extern const unsigned long kEmbeddedManifestSize;\n"
  "const char kEmbeddedManifestBytes[] = {${bytes}'\\0'};\n"
  "const unsigned long kEmbeddedManifestSize = ${size};\n"
  "}\n")
