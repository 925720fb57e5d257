# Installs the build into a staging root and checks that each program's
# directory holds every file the program reads beside its executable (the
# build's runtime directories), and that the service unit and menu entries
# start programs that are there.
# -DBUILD_DIR= -DSTAGE= -DHUB_RUNTIME= [-DDESK_RUNTIME=]
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(failures "")
# The directory below STAGE where the program `name` was installed.
function(program_dir name out)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*/${name})
  if(NOT found)
    message(FATAL_ERROR "${name} is not installed")
  endif()
  list(GET found 0 path)
  get_filename_component(dir ${path} DIRECTORY)
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

function(expect_beside runtime installed)
  file(GLOB entries LIST_DIRECTORIES false RELATIVE ${runtime} ${runtime}/*)
  foreach(name IN LISTS entries)
    if(name MATCHES "\\.(cmake|a|ninja)$")
      continue()
    endif()
    if(NOT EXISTS ${STAGE}/${installed}/${name})
      set(failures "${failures}\n  ${installed}/${name} is not installed" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

function(expect_program file key)
  file(STRINGS ${STAGE}/${file} lines REGEX "^${key}=")
  list(GET lines 0 line)
  string(REGEX REPLACE "^${key}=([^ ]+).*" "\\1" program "${line}")
  if(NOT EXISTS ${STAGE}${program} OR IS_DIRECTORY ${STAGE}${program})
    set(failures "${failures}\n  ${file}: ${key} names ${program}, which is not installed" PARENT_SCOPE)
  endif()
endfunction()

program_dir(orderhub hub_dir)
expect_beside(${HUB_RUNTIME} ${hub_dir})
expect_program(lib/systemd/system/orderhub.service ExecStart)
if(DESK_RUNTIME)
  program_dir(orderdesk desk_dir)
  expect_beside(${DESK_RUNTIME} ${desk_dir})
  expect_program(usr/share/applications/orderdesk.desktop Exec)
  expect_program(usr/share/applications/orderdesk.desktop Icon)
  expect_program(usr/share/applications/orderhub.desktop Exec)
endif()

if(failures)
  message(FATAL_ERROR "install layout:${failures}")
endif()
file(REMOVE_RECURSE ${STAGE})
