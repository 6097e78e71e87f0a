# cmake -DNM=<nm> -DLIB=<libqv_core.a> -P check_symbols.cmake
# Every exported function must be defined in the library under its plain C
# name: a mangled or missing name is a link failure for the GUI program.
set(names
  qv_init qv_bootstrap qv_online_active qv_online_stop qv_request qv_auth_field_error
  qv_login qv_register qv_logout qv_auth qv_refresh_profile qv_settings qv_save_settings
  qv_reset_settings qv_set_domain qv_env qv_search_history qv_add_search_history
  qv_clear_search_history qv_danmaku_ass qv_danmaku_list qv_send_danmaku qv_user_agent
  qv_cdn_load qv_cdn_segment qv_cdn_failure qv_cdn_reason qv_cdn_loaded qv_cdn_poll
  qv_free qv_update_start qv_update_status qv_update_ready)
list(LENGTH names count)
if(NOT count EQUAL 33)
  message(FATAL_ERROR "expected 33 names, the list has ${count}")
endif()
execute_process(COMMAND ${NM} --defined-only -g ${LIB}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed: ${err}")
endif()
set(missing "")
foreach(n ${names})
  if(NOT out MATCHES "[ \t]T ${n}\r?\n")
    list(APPEND missing ${n})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not defined with C names in ${LIB}: ${missing}")
endif()
message(STATUS "all ${count} functions defined with C names")
