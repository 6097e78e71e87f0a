# cmake -DOBJDUMP=... -DEXE=... -DLAZY=a.dll;b.dll -P check_imports.cmake: EXE
# does not import the libraries in LAZY (loaded on first use instead, so a
# start-up that does not need them does not carry them in memory).
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read ${EXE}")
endif()
string(TOLOWER "${headers}" headers)
foreach(library IN LISTS LAZY)
  string(TOLOWER "${library}" library)
  if(headers MATCHES "dll name: ${library}")
    message(FATAL_ERROR "${EXE} imports ${library} at start-up")
  endif()
endforeach()
