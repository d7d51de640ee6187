# Paths for the pkg-config file. The prefix is written as ${pcfiledir}
# followed by one ".." per folder of the pkg-config folder below the prefix,
# and the other folders relative to ${prefix}; a folder given as an absolute
# path stays as it is.

# out: ${prefix}/<dir>, or dir itself when it is absolute.
function(kb_pkgconfig_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# out: the prefix as seen from pcdir (the pkg-config folder below the prefix).
function(kb_pkgconfig_prefix out pcdir)
  if(IS_ABSOLUTE "${pcdir}")
    set(${out} "${CMAKE_INSTALL_PREFIX}" PARENT_SCOPE)
    return()
  endif()
  set(up "\${pcfiledir}")
  string(REPLACE "/" ";" parts "${pcdir}")
  foreach(part IN LISTS parts)
    if(part STREQUAL "" OR part STREQUAL ".")
      continue()
    endif()
    string(APPEND up "/..")
  endforeach()
  set(${out} "${up}" PARENT_SCOPE)
endfunction()
