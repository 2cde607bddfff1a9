# Sources of a folder are globbed so that adding a file needs no edit here.
function(vel_glob_sources out dir)
  file(GLOB _s CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
  set(${out} ${_s} PARENT_SCOPE)
endfunction()

# With globbed sources, a header added after the first configure must make
# the target's moc step run again; otherwise its meta-object code is missing.
function(vel_autogen_follows_sources target)
  get_target_property(_srcs ${target} SOURCES)
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${_srcs})
endfunction()
