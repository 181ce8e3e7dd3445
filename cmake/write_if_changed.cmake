# Included by the embedding scripts: writes TEXT to FILE only when it differs from what FILE
# holds, so an unchanged input set rebuilds nothing that depends on FILE.
function(busline_write_if_changed file text)
  set(old "")
  if(EXISTS "${file}")
    file(READ "${file}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${file}" "${text}")
  endif()
endfunction()
