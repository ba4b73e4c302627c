# Compiler settings shared by every target, for mingw-w64 and for MSVC.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
if(MSVC)
  # The static runtime: the binaries depend on system DLLs only.
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  add_compile_options(/W4 /utf-8 /permissive-)
  add_compile_definitions(_CRT_SECURE_NO_WARNINGS)
else()
  add_compile_options(-Wall -Wextra)
  # Reproducible binaries: no build folder in the output (__FILE__, debug
  # sections before stripping) and no link time in the PE header, so two
  # builds of one commit in different folders give the same bytes. Paths
  # become relative to the source or build folder (GCC tries the last
  # mapping first, so a build folder inside the sources maps as a build).
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>"
                      "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>")
  if(MINGW)
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()

# gatewright_gui_program(<target>): a program of the graphical subsystem.
function(gatewright_gui_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
