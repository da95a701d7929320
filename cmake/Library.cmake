# An installed library of the package: its warnings, its file name (lib<prefix>NAME, so
# that "platform" never lands in a system's library folder as such) and its ABI version.
function(lumarc_library target)
  lumarc_warnings(${target})
  set(output_name ${target})
  if(NOT target MATCHES "^lumarc")
    set(output_name lumarc_${target})
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${output_name}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME ${target})
endfunction()
