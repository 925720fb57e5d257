# Builds the Debian packages with cpack and checks what dpkg will see: the
# names, library dependencies, the settings as conffiles and the hub's
# maintainer scripts and unit.
# -DBUILD_DIR= -DOUT= [-DWITH_DESK=ON]
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${BUILD_DIR}/CPackConfig.cmake -B ${OUT}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()

# package | where: a control field, a control file or the contents | MATCH or NOMATCH | regex
set(expectations
  "orderhub|field Depends|MATCH|libmariadb3"
  "orderhub|field Depends|MATCH|adduser"
  "orderhub|field Description|MATCH|^Order desk hub for an ECSHOP web shop\n Holds the shop database link"
  "orderhub|control conffiles|MATCH|^/opt/orderhub/setup.ini\n$"
  "orderhub|control postinst|MATCH|adduser --system"
  "orderhub|control postinst|MATCH|chmod 0640 /opt/orderhub/setup.ini"
  "orderhub|field Depends|MATCH|libssl3"
  "orderhub|control postinst|MATCH|/opt/orderhub/orderhub --tls-certificate"
  "orderhub|control postinst|MATCH|chmod 0600 /opt/orderhub/orderhub.key"
  "orderhub|contents|MATCH|\\./lib/systemd/system/orderhub\\.service"
  "orderhub|contents|MATCH|-rwxr-xr-x [^\n]*\\./opt/orderhub/orderhub\n")
if(WITH_DESK)
  list(APPEND expectations
    "orderdesk|field Depends|MATCH|libqt6widgets6"
    "orderdesk|field Description|MATCH|^Order desk for the customer-service agents of an ECSHOP web shop\n Order lists"
    "orderdesk|field Depends|NOMATCH|libmariadb"
    "orderdesk|field Depends|MATCH|libssl3"
    "orderdesk|field Recommends|MATCH|python3-uno"
    "orderdesk|field Recommends|MATCH|qt6-translations-l10n"
    "orderhub|field Recommends|MATCH|qt6-translations-l10n"
    "orderdesk|control conffiles|MATCH|^/opt/orderdesk/config.ini\n$")
endif()

set(failures "")
foreach(row IN LISTS expectations)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 package)
  list(GET row 1 where)
  list(GET row 2 mode)
  list(GET row 3 regex)
  file(GLOB deb ${OUT}/${package}_*.deb)
  if(NOT deb)
    string(APPEND failures "\n  no ${package}_*.deb")
    continue()
  endif()
  set(place "${package} ${where}")
  separate_arguments(where)
  list(GET where 0 kind)
  if(kind STREQUAL "field")
    list(GET where 1 name)
    execute_process(COMMAND dpkg-deb --field ${deb} ${name} OUTPUT_VARIABLE value)
  elseif(kind STREQUAL "control")
    list(GET where 1 name)
    execute_process(COMMAND dpkg-deb --info ${deb} ${name} OUTPUT_VARIABLE value ERROR_QUIET)
  else()
    execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE value)
  endif()
  if(value MATCHES "${regex}")
    set(matched MATCH)
  else()
    set(matched NOMATCH)
  endif()
  if(NOT matched STREQUAL mode)
    string(APPEND failures "\n  ${place}: expected ${mode} of '${regex}' in:\n${value}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Debian packages:${failures}")
endif()
file(REMOVE_RECURSE ${OUT})
