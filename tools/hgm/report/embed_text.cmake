# Writes OUTPUT, a C++ source that defines `const char* const NAME` in namespace hgm::cli as the
# text of the file INPUT (after one newline), so the report page's style sheet and script can be
# kept and checked as the files they are. The build runs it (cmake -P) whenever INPUT changes;
# FORBID, when given, is a text INPUT may not hold.
foreach(required INPUT OUTPUT NAME)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "embed_text.cmake: -D${required}=... is missing")
  endif()
endforeach()
file(READ "${INPUT}" text)
set(delimiter "hgm_embedded")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT}: holds \")${delimiter}\"\", which would end the embedded text")
endif()
if(DEFINED FORBID)
  string(FIND "${text}" "${FORBID}" forbidden)
  if(NOT forbidden EQUAL -1)
    message(FATAL_ERROR "${INPUT}: holds \"${FORBID}\", which the page may not hold")
  endif()
endif()
get_filename_component(source_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new"
     "// Made by the build from ${source_name}; edit that file instead.\n"
     "namespace hgm::cli {\n\n"
     "extern const char* const ${NAME};\n"
     "const char* const ${NAME} = R\"${delimiter}(\n${text})${delimiter}\";\n\n"
     "}  // namespace hgm::cli\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
