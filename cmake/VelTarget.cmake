# Sources of a folder are globbed so that adding a file needs no edit here.
function(vel_glob_sources out dir)
  file(GLOB _s CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
  set(${out} ${_s} PARENT_SCOPE)
endfunction()

# With globbed sources, a header added after the first configure is not in
# moc's dependency file, so the moc step would not run again and the new
# class's meta-object code would be missing. When the source list changes,
# the configure step removes the step's stamp, which makes it run.
function(vel_autogen_follows_sources target)
  get_target_property(_srcs ${target} SOURCES)
  string(SHA1 _hash "${_srcs}")
  set(_mark ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.sha1)
  set(_old "")
  if(EXISTS ${_mark})
    file(READ ${_mark} _old)
  endif()
  if(NOT _old STREQUAL _hash)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${_mark} ${_hash})
  endif()
endfunction()
