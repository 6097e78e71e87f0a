# cmake -DOBJDUMP=... -DEXE=... -P check_mappable.cmake: EXE's sections sit in
# the file at the same page alignment as in memory, so Wine maps them from the
# file and pages them in as they are used; with a smaller file alignment it
# reads the whole image into private memory at load.
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read ${EXE}")
endif()
if(NOT headers MATCHES "FileAlignment[ \t]+([0-9a-fA-F]+)")
  message(FATAL_ERROR "${EXE} has no FileAlignment")
endif()
set(file_alignment ${CMAKE_MATCH_1})
if(NOT headers MATCHES "SectionAlignment[ \t]+([0-9a-fA-F]+)")
  message(FATAL_ERROR "${EXE} has no SectionAlignment")
endif()
set(section_alignment ${CMAKE_MATCH_1})
math(EXPR file_alignment "0x${file_alignment}")
math(EXPR section_alignment "0x${section_alignment}")
if(file_alignment LESS 4096 OR NOT file_alignment EQUAL section_alignment)
  message(FATAL_ERROR "${EXE}: file alignment ${file_alignment}, section alignment "
                      "${section_alignment}: its sections cannot be mapped from the file")
endif()
