# Installation and the Debian packages orderhub and orderdesk.
#
# Each program lives in a directory of its own together with the files it
# reads beside its executable (settings, sounds, courier list, template,
# icon): /opt/orderhub and /opt/orderdesk. The install tree mirrors the
# packages, so the prefix is the root of that tree:
#   cmake --install build/dev --prefix /              # the real thing (as root)
#   cmake --install build/dev --prefix /tmp/stage     # a look at the layout
#   cpack --config build/dev/CPackConfig.cmake        # orderhub_*.deb, orderdesk_*.deb

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "/" CACHE PATH "Root of the install tree" FORCE)
endif()

set(OD_INSTALL_HUB_DIR "opt/orderhub" CACHE STRING "orderhub's directory below the install prefix")
set(OD_INSTALL_DESK_DIR "opt/orderdesk" CACHE STRING "orderdesk's directory below the install prefix")
set(OD_PACKAGE_MAINTAINER "Order desk maintainers <orderdesk@localhost>" CACHE STRING "Maintainer field of the packages")

set(OD_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/cmake/packaging)

# The version both programs print for --version, the packages' version.
target_compile_definitions(orderhub PRIVATE OD_VERSION="${PROJECT_VERSION}")
if(TARGET orderdesk)
  target_compile_definitions(orderdesk PRIVATE OD_VERSION="${PROJECT_VERSION}")
endif()

# ---- orderhub
install(TARGETS orderhub RUNTIME DESTINATION ${OD_INSTALL_HUB_DIR} COMPONENT hub)
install(FILES ${PROJECT_SOURCE_DIR}/hub/setup.ini ${OD_PACKAGING_DIR}/orderhub.svg
        DESTINATION ${OD_INSTALL_HUB_DIR} COMPONENT hub)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/systemd/orderhub.service
        DESTINATION lib/systemd/system COMPONENT hub)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/ecshop/README.md
        DESTINATION usr/share/doc/orderhub/ecshop COMPONENT hub)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/ecshop/lib_orderdesk.php ${PROJECT_SOURCE_DIR}/contrib/ecshop/flow.php.patch
              ${PROJECT_SOURCE_DIR}/contrib/ecshop/add_invoice_name.sql
              ${PROJECT_SOURCE_DIR}/contrib/ecshop/add_order_time_index.sql
        DESTINATION usr/share/doc/orderhub/ecshop COMPONENT hub)
if(OD_GUI)
  install(FILES ${OD_PACKAGING_DIR}/orderhub.desktop DESTINATION usr/share/applications COMPONENT hub)
endif()

# ---- orderdesk
if(TARGET orderdesk)
  install(TARGETS orderdesk RUNTIME DESTINATION ${OD_INSTALL_DESK_DIR} COMPONENT desk)
  install(FILES
            ${PROJECT_SOURCE_DIR}/desk/config.ini
            ${PROJECT_SOURCE_DIR}/desk/dingdong.wav
            ${PROJECT_SOURCE_DIR}/desk/msg.wav
            ${PROJECT_SOURCE_DIR}/desk/orders/spling.xml
            ${PROJECT_SOURCE_DIR}/desk/orders/templates/出货单.xls
            ${OD_PACKAGING_DIR}/orderdesk.svg
          DESTINATION ${OD_INSTALL_DESK_DIR} COMPONENT desk)
  install(FILES ${OD_PACKAGING_DIR}/orderdesk.desktop DESTINATION usr/share/applications COMPONENT desk)
endif()

# ---- Debian packages
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orderdesk-system)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${OD_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX "/")
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(TARGET orderdesk)
  set(CPACK_COMPONENTS_ALL hub desk)
else()
  set(CPACK_COMPONENTS_ALL hub)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OD_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_HUB_PACKAGE_NAME orderhub)
# One string: set() with several would join them with ";", which dpkg shows.
string(CONCAT CPACK_COMPONENT_HUB_DESCRIPTION
    "Order desk hub for an ECSHOP web shop\n"
    "Holds the shop database link, serves the agents' desks on TCP port 3124 and\n"
    "passes the web shop's new-order notices (TCP port 3123) on to every desk.\n"
    "Runs with its console window, or headless as the orderhub service.")
set(CPACK_DEBIAN_HUB_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_HUB_PACKAGE_SUGGESTS "mariadb-server")
if(OD_GUI)
  # The console window's Qt texts (buttons, dialogs) in Chinese.
  set(CPACK_DEBIAN_HUB_PACKAGE_RECOMMENDS "qt6-translations-l10n")
endif()

set(CPACK_DEBIAN_DESK_PACKAGE_NAME orderdesk)
string(CONCAT CPACK_COMPONENT_DESK_DESCRIPTION
    "Order desk for the customer-service agents of an ECSHOP web shop\n"
    "Order lists, new-order pop-ups with sound, order detail with confirm, ship and\n"
    "receipt, courier waybills, delivery notes, parcel tracking and chat.\n"
    "Connects to orderhub.")
# The delivery note is filled through LibreOffice Calc; waybills need CJK
# fonts; Qt's own texts (buttons, dialogs, calendar) come in Chinese.
set(CPACK_DEBIAN_DESK_PACKAGE_RECOMMENDS
    "libreoffice-calc-nogui | libreoffice-calc, python3-uno, fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_DESK_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/desk/conffiles)

# dpkg keeps an edited settings file on upgrade only when it is a conffile.
# Control files need their exact names, so each package gets a directory.
configure_file(${OD_PACKAGING_DIR}/hub-conffiles ${CMAKE_BINARY_DIR}/packaging/hub/conffiles COPYONLY)
configure_file(${OD_PACKAGING_DIR}/desk-conffiles ${CMAKE_BINARY_DIR}/packaging/desk/conffiles COPYONLY)
foreach(script postinst prerm postrm)
  configure_file(${OD_PACKAGING_DIR}/hub-${script} ${CMAKE_BINARY_DIR}/packaging/hub/${script} COPYONLY)
endforeach()
set(CPACK_DEBIAN_HUB_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/packaging/hub/postinst ${CMAKE_BINARY_DIR}/packaging/hub/prerm
    ${CMAKE_BINARY_DIR}/packaging/hub/postrm ${CMAKE_BINARY_DIR}/packaging/hub/conffiles)

include(CPack)
