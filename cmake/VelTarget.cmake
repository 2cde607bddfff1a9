# Sources of a folder are globbed so that adding a file needs no edit here.
function(vel_glob_sources out dir)
  file(GLOB _s CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
  set(${out} ${_s} PARENT_SCOPE)
endfunction()
