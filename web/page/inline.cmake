cmake_minimum_required(VERSION 3.25)
# Makes one self-contained page: TEMPLATE with the module (MODULE_SCRIPT, its
# WebAssembly already inside) and the page's script (PAGE_SCRIPT) put in
# place of @MODULE_SCRIPT@ and @PAGE_SCRIPT@. Written to OUTPUT.
foreach(var TEMPLATE PAGE_SCRIPT MODULE_SCRIPT OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "inline.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ ${TEMPLATE} page)
file(READ ${MODULE_SCRIPT} module_script)
file(READ ${PAGE_SCRIPT} page_script)

foreach(placeholder MODULE_SCRIPT PAGE_SCRIPT)
  string(FIND "${page}" "@${placeholder}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no @${placeholder}@")
  endif()
endforeach()

# Inside <script> the text "</script" would end the element early, and a
# placeholder inside a script would be replaced too.
foreach(script module_script page_script)
  string(TOLOWER "${${script}}" lower)
  foreach(forbidden "</script" "@module_script@" "@page_script@")
    string(FIND "${lower}" "${forbidden}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${script} holds \"${forbidden}\" and cannot be inlined")
    endif()
  endforeach()
endforeach()

string(REPLACE "@PAGE_SCRIPT@" "${page_script}" page "${page}")
string(REPLACE "@MODULE_SCRIPT@" "${module_script}" page "${page}")
file(WRITE ${OUTPUT}.tmp "${page}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
