# Writes one gzip-compressed manual page, section 1.
#
#   cmake -DOUTPUT=NAME.1.gz -DGZIP=gzip -DNAME=NAME -DVERSION=V
#         (-DHELP2MAN=help2man -DTOOL=path -DSUMMARY=text -DINCLUDE=NAME.h2m |
#          -DTEMPLATE=program.1.in -DSOURCE=NAME.cpp) -P man_page.cmake
#
# A tool's page is made by help2man from the tool's own --help and --version,
# with the sections of INCLUDE added; a program's page is TEMPLATE filled in
# with the first comment line of the program's SOURCE.
string(REGEX REPLACE "\\.gz$" "" page "${OUTPUT}")
if(DEFINED TOOL)
  execute_process(COMMAND ${HELP2MAN} --no-info --section=1 --name=${SUMMARY} --include=${INCLUDE}
                          --output=${page} ${TOOL}
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "help2man ${TOOL} failed: ${errors}")
  endif()
else()
  file(STRINGS ${SOURCE} first LIMIT_COUNT 1)
  # "// NAME: what it draws." -> "what it draws"
  string(REGEX REPLACE "^// *[^:]*: *" "" SUMMARY "${first}")
  string(REGEX REPLACE "\\.$" "" SUMMARY "${SUMMARY}")
  string(REPLACE "-" "\\-" SUMMARY "${SUMMARY}")
  string(TOUPPER "${NAME}" NAME_UPPER)
  configure_file(${TEMPLATE} ${page} @ONLY)
endif()
execute_process(COMMAND ${GZIP} -9nf ${page} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${page} failed")
endif()
