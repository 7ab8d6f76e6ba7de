# Puts the HTML format's page together and writes it as a C++ array:
#   cmake -DPAGE_DIR=DIR -DOUTPUT=FILE.cpp -P embed_page.cmake
# DIR holds page.html, page.css and page.js; the style and the script go
# inline where page.html says @PAGE_STYLE@ and @PAGE_SCRIPT@, and their
# SHA-256 hashes, base64, where it says @STYLE_HASH@ and @SCRIPT_HASH@, so
# that the page's Content-Security-Policy allows those two and nothing else.

# The base64 text of the bytes that `hex` spells.
function(hex_to_base64 hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" hex_length)
  set(text "")
  set(i 0)
  while(i LESS hex_length)
    string(SUBSTRING "${hex}000000" ${i} 6 group_hex)
    math(EXPR group "0x${group_hex}")
    foreach(shift 18 12 6 0)
      math(EXPR sextet "(${group} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${sextet} 1 letter)
      string(APPEND text "${letter}")
    endforeach()
    math(EXPR i "${i} + 6")
  endwhile()
  # A last group of one or two bytes ends in "==" or "=".
  math(EXPR rest "(${hex_length} / 2) % 3")
  string(LENGTH "${text}" text_length)
  if(rest EQUAL 1)
    math(EXPR keep "${text_length} - 2")
    string(SUBSTRING "${text}" 0 ${keep} text)
    string(APPEND text "==")
  elseif(rest EQUAL 2)
    math(EXPR keep "${text_length} - 1")
    string(SUBSTRING "${text}" 0 ${keep} text)
    string(APPEND text "=")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(csp_hash text out)
  string(SHA256 hex "${text}")
  hex_to_base64("${hex}" base64)
  set(${out} "'sha256-${base64}'" PARENT_SCOPE)
endfunction()

file(READ "${PAGE_DIR}/page.html" page)
file(READ "${PAGE_DIR}/page.css" style)
file(READ "${PAGE_DIR}/page.js" script)
foreach(part style script)
  # The page is cut at its markers when it is filled in.
  if("${${part}}" MATCHES "@[A-Z_]+@")
    message(FATAL_ERROR "page.${part}: @NAME@ is kept for the page's markers")
  endif()
endforeach()
if("${script}" MATCHES "</[sS][cC][rR][iI][pP][tT]")
  message(FATAL_ERROR "page.js must not hold an end tag of a script element")
endif()
csp_hash("${style}" style_hash)
csp_hash("${script}" script_hash)
string(REPLACE "@STYLE_HASH@" "${style_hash}" page "${page}")
string(REPLACE "@SCRIPT_HASH@" "${script_hash}" page "${page}")
string(REPLACE "@PAGE_STYLE@" "${style}" page "${page}")
string(REPLACE "@PAGE_SCRIPT@" "${script}" page "${page}")

# Bytes, not a string literal: nothing in the page needs escaping for C++.
file(WRITE "${OUTPUT}.page" "${page}")
file(READ "${OUTPUT}.page" hex HEX)
file(REMOVE "${OUTPUT}.page")
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUTPUT}.new"
  "// Made by cmake/embed_page.cmake from tools/dfe_convert/writing/page/.\n"
  "#include \"writing/page_template.h\"\n"
  "namespace dfe_convert {\n"
  "extern const char kPageTemplate[] = {${bytes}'\\0'};\n"
  "extern const std::size_t kPageTemplateSize = ${size};\n"
  "}  // namespace dfe_convert\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
