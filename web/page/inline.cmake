cmake_minimum_required(VERSION 3.25)
# Makes one self-contained page: TEMPLATE with the programs' module, the
# page's script (PAGE_SCRIPT), the explorer's module (EXPLORER_MODULE), its
# WebAssembly as text (EXPLORER_WASM), the explorer's script
# (EXPLORER_SCRIPT) and its workers' (EXPLORER_WORKER), each put in place of its name between @ signs
# (@MODULE_SCRIPT@, ...). The programs' module comes in both builds
# (MODULE_SCRIPT for any engine, SIMD128_MODULE_SCRIPT for engines with
# SIMD128, each with its WebAssembly as text, gzip then base64:
# MODULE_WASM, SIMD128_MODULE_WASM), each wrapped in a function that runs the
# script and returns its factory (EXPORT_NAME) and WebAssembly, with the
# loader (LOADER_SCRIPT) that runs one of them: pageModule is then
# {factory, wasm} of that one. PROGRAM_NAMES, the programs' names one a
# line in their table's order, gives the choice of programs its options
# (@PROGRAM_OPTIONS@) and the link to the programs its first one
# (@FIRST_PROGRAM@). Written to OUTPUT.
set(placeholders MODULE_SCRIPT PAGE_SCRIPT EXPLORER_MODULE EXPLORER_WASM EXPLORER_SCRIPT EXPLORER_WORKER)
set(parts LOADER_SCRIPT SIMD128_MODULE_SCRIPT MODULE_WASM SIMD128_MODULE_WASM)
foreach(var TEMPLATE OUTPUT EXPORT_NAME PROGRAM_NAMES ${placeholders} ${parts})
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "inline.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ ${TEMPLATE} page)

# The programs' names, each a plain word (it goes into the page's text and
# its addresses as it is).
file(STRINGS ${PROGRAM_NAMES} program_names)
if(NOT program_names)
  message(FATAL_ERROR "${PROGRAM_NAMES} names no program")
endif()
set(program_options "")
foreach(name ${program_names})
  if(NOT name MATCHES "^[A-Za-z0-9_-]+$")
    message(FATAL_ERROR "${PROGRAM_NAMES}: \"${name}\" is not a program's name")
  endif()
  string(APPEND program_options "      <option>${name}</option>\n")
endforeach()
string(STRIP "${program_options}" program_options)
list(GET program_names 0 first_program)
foreach(placeholder PROGRAM_OPTIONS FIRST_PROGRAM)
  string(FIND "${page}" "@${placeholder}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no @${placeholder}@")
  endif()
endforeach()
string(REPLACE "@PROGRAM_OPTIONS@" "${program_options}" page "${page}")
string(REPLACE "@FIRST_PROGRAM@" "${first_program}" page "${page}")
foreach(placeholder ${placeholders})
  string(FIND "${page}" "@${placeholder}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no @${placeholder}@")
  endif()
endforeach()
foreach(text ${placeholders} ${parts})
  file(READ ${${text}} text_${text})
endforeach()

# Inside <script> the text "</script" would end the element early, and a
# placeholder inside a script would be replaced too.
foreach(script ${placeholders} ${parts})
  string(TOLOWER "${text_${script}}" lower)
  foreach(forbidden "</script" ${placeholders})
    if(NOT forbidden STREQUAL "</script")
      string(TOLOWER "@${forbidden}@" forbidden)
    endif()
    string(FIND "${lower}" "${forbidden}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${script} holds \"${forbidden}\" and cannot be inlined")
    endif()
  endforeach()
endforeach()

foreach(wasm MODULE_WASM SIMD128_MODULE_WASM)
  string(STRIP "${text_${wasm}}" text_${wasm})
  if(NOT text_${wasm} MATCHES "^[A-Za-z0-9+/=]+$")
    message(FATAL_ERROR "${${wasm}} is not base64")
  endif()
endforeach()
string(CONCAT text_MODULE_SCRIPT
  "${text_LOADER_SCRIPT}\n"
  "var pageModule = chooseModuleBuild({\n"
  "simd128: function () {\n${text_SIMD128_MODULE_SCRIPT}\n"
  "return { factory: ${EXPORT_NAME}, wasm: \"${text_SIMD128_MODULE_WASM}\" };\n},\n"
  "portable: function () {\n${text_MODULE_SCRIPT}\n"
  "return { factory: ${EXPORT_NAME}, wasm: \"${text_MODULE_WASM}\" };\n},\n"
  "});")
foreach(placeholder ${placeholders})
  string(REPLACE "@${placeholder}@" "${text_${placeholder}}" page "${page}")
endforeach()
file(WRITE ${OUTPUT}.tmp "${page}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
