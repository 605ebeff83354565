cmake_minimum_required(VERSION 3.25)
# Makes one self-contained page: TEMPLATE with the programs' module
# (MODULE_SCRIPT, its WebAssembly already inside), the page's script
# (PAGE_SCRIPT), the explorer's module (EXPLORER_MODULE), its WebAssembly
# as text (EXPLORER_WASM) and the explorer's script (EXPLORER_SCRIPT), each
# put in place of its name between @ signs (@MODULE_SCRIPT@, ...). Written
# to OUTPUT.
set(placeholders MODULE_SCRIPT PAGE_SCRIPT EXPLORER_MODULE EXPLORER_WASM EXPLORER_SCRIPT)
foreach(var TEMPLATE OUTPUT ${placeholders})
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "inline.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ ${TEMPLATE} page)
foreach(placeholder ${placeholders})
  string(FIND "${page}" "@${placeholder}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no @${placeholder}@")
  endif()
  file(READ ${${placeholder}} text_${placeholder})
endforeach()

# Inside <script> the text "</script" would end the element early, and a
# placeholder inside a script would be replaced too.
foreach(script ${placeholders})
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

foreach(placeholder ${placeholders})
  string(REPLACE "@${placeholder}@" "${text_${placeholder}}" page "${page}")
endforeach()
file(WRITE ${OUTPUT}.tmp "${page}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
