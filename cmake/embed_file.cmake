# Writes OUTPUT, a C++ file holding the bytes of INPUT byte for byte as <NAME>Bytes (with a NUL
# after them) and <NAME>Size in namespace NAMESPACE. Run with cmake -P at build time.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
get_filename_component(input_name ${INPUT} NAME)
file(WRITE ${OUTPUT}
  "// Generated from ${input_name}; do not edit.\n"
  "namespace ${NAMESPACE} {\n"
  "extern const char ${NAME}Bytes[];\n"
  "extern const unsigned long ${NAME}Size;\n"
  "const char ${NAME}Bytes[] = {${bytes}'\\0'};\n"
  "const unsigned long ${NAME}Size = ${size};\n"
  "}\n")
