# What `cmake --install` lays out, and the Debian package CPack makes of the same:
#   bin/scrivlet, bin/scrivlet-proxy, bin/scrivlet-keeper (the clipboard keeper, beside the program)
#   share/scrivlet/prompts/*.md                 the prompt blocks the stand-in serves
#   share/doc/lumeno/README.md
#   share/applications/io.harborkit.scrivlet.desktop
#   share/icons/hicolor/<n>x<n>/apps/io.harborkit.scrivlet.png
# Included after the targets exist.

# Folders are made 0755 whatever the umask of the one who installs or packages: under a umask
# of 0002 they would otherwise be writable by the group, which could change what the program runs.
set(SCRIVLET_FOLDER_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${SCRIVLET_FOLDER_PERMISSIONS})

install(TARGETS scrivlet scrivlet-proxy RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(SCRIVLET_X11)
  install(TARGETS scrivlet-keeper RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/proxy/prompts/ DESTINATION ${SCRIVLET_PROMPTS_INSTALL_DIR}
        DIRECTORY_PERMISSIONS ${SCRIVLET_FOLDER_PERMISSIONS} FILES_MATCHING PATTERN "*.md")
# The README, which says how to set a model up: the panel of a copy without one points to it.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumeno)

# The icons are drawn by the kit's brand mark at build time, one PNG per size of the icon theme.
set(SCRIVLET_ICON_SIZES 16 22 24 32 48 64 128 256 512)
add_executable(brand_icons ${CMAKE_SOURCE_DIR}/cmake/BrandIcons.cpp)
target_link_libraries(brand_icons PRIVATE scrivlet_desktop)
set(icon_folder ${CMAKE_BINARY_DIR}/icons/hicolor)
set(icon_files "")
foreach(size ${SCRIVLET_ICON_SIZES})
  list(APPEND icon_files ${icon_folder}/${size}x${size}/apps/${SCRIVLET_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
                   COMMAND brand_icons ${icon_folder} ${SCRIVLET_APP_ID} ${SCRIVLET_ICON_SIZES}
                   DEPENDS brand_icons COMMENT "Drawing the application icons")
add_custom_target(scrivlet_icons ALL DEPENDS ${icon_files})
install(DIRECTORY ${icon_folder} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        DIRECTORY_PERMISSIONS ${SCRIVLET_FOLDER_PERMISSIONS})

# The desktop entry is written at install time: its Exec names the executable under the prefix
# being installed to (a `--prefix` given to `cmake --install`, or the package's /usr).
install(CODE "set(SCRIVLET_ENTRY_TEMPLATE \"${CMAKE_SOURCE_DIR}/cmake/${SCRIVLET_APP_ID}.desktop.in\")
set(SCRIVLET_ENTRY_STAGING \"${CMAKE_BINARY_DIR}/install-staging\")
set(SCRIVLET_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(SCRIVLET_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${SCRIVLET_FOLDER_PERMISSIONS})")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/DesktopEntry.cmake)

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumeno)
set(CPACK_PACKAGE_VENDOR "Lumeno")
set(CPACK_PACKAGE_CONTACT "Lumeno <packages@lumeno.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Writing assistant: rewrites what you type in any application at a double tap of a key")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SCRIVLET_WEBSITE})
# The dependencies are the packages of the libraries the executables link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The desktop's accessibility service, without which no field is read, and a Secret Service to
# keep the install token between runs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core, gnome-keyring")
include(CPack)
