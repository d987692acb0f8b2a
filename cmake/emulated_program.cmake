# Under a cross build, tests that start one of the project's programs as a
# child process (tests/test_support.cpp, preview/tests) cannot execute the
# target's binary directly: the host kernel does not know its format.  They
# get a launcher instead, a host shell script that runs the program under the
# emulator (CMAKE_CROSSCOMPILING_EMULATOR, set by the toolchain file).
#
# A compile definition whose value is "$<TARGET_FILE:program>" is pointed at
# the launcher <build>/emulated/<program>.  Include this at the end of the
# top-level CMakeLists.txt, when every target exists.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()

set(_kmf2pl_emulator "")
foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
  string(APPEND _kmf2pl_emulator "'${word}' ")
endforeach()

function(_kmf2pl_launcher program out_var)
  set(launcher ${CMAKE_BINARY_DIR}/emulated/${program})
  get_property(made GLOBAL PROPERTY _kmf2pl_launcher_${program})
  if(NOT made)
    file(GENERATE OUTPUT ${launcher}
      CONTENT "#!/bin/sh\nexec ${_kmf2pl_emulator}'$<TARGET_FILE:${program}>' \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                       WORLD_READ WORLD_EXECUTE)
    set_property(GLOBAL PROPERTY _kmf2pl_launcher_${program} TRUE)
  endif()
  set(${out_var} ${launcher} PARENT_SCOPE)
endfunction()

function(_kmf2pl_emulate_in_directory dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(NOT definitions)
      continue()
    endif()
    set(changed FALSE)
    set(result "")
    foreach(definition IN LISTS definitions)
      if(definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=\"\\$<TARGET_FILE:([A-Za-z0-9_.+-]+)>\"$")
        set(name ${CMAKE_MATCH_1})
        set(program ${CMAKE_MATCH_2})
        _kmf2pl_launcher(${program} launcher)
        set(definition "${name}=\"${launcher}\"")
        set(changed TRUE)
      endif()
      list(APPEND result "${definition}")
    endforeach()
    if(changed)
      set_target_properties(${target} PROPERTIES COMPILE_DEFINITIONS "${result}")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _kmf2pl_emulate_in_directory(${subdirectory})
  endforeach()
endfunction()

_kmf2pl_emulate_in_directory(${PROJECT_SOURCE_DIR})
