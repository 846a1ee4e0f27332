# The Debian package (./package.sh, or cpack -G DEB in a build folder): the programs in
# lib/garner with the demo pages beside them, where both look for the pages; the commands on
# the path in bin; the desktop entry and its icon. An installed program folder cannot be
# written, so the installed programs keep their files in the user's data folder (ProgramFolder.h).
set(garner_program_dir lib/garner)
install(TARGETS garner garner-tool garner-tool-browser RUNTIME DESTINATION ${garner_program_dir})
install(DIRECTORY "${PROJECT_SOURCE_DIR}/demo/" DESTINATION ${garner_program_dir}/demo)
foreach(program garner garner-tool)
    set(link "${PROJECT_BINARY_DIR}/package-links/${program}")
    file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/package-links")
    file(CREATE_LINK "../${garner_program_dir}/${program}" "${link}" SYMBOLIC)
    install(FILES "${link}" DESTINATION bin)
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/deploy/garner.desktop" DESTINATION share/applications)
install(FILES "${PROJECT_SOURCE_DIR}/deploy/garner.svg" DESTINATION share/icons/hicolor/scalable/apps)

# dpkg-shlibdeps finds the libraries the programs link; what they load or start on their own
# (the browser's process, the platform plugins, the fonts) is the runtime package list that
# the build scripts install, kept in one place.
file(STRINGS "${PROJECT_SOURCE_DIR}/scripts/common.sh" runtime_line REGEX "^GARNER_RUNTIME_PACKAGES=")
string(REGEX REPLACE "^[^(]*\\(([^)]*)\\).*$" "\\1" runtime_packages "${runtime_line}")
string(STRIP "${runtime_packages}" runtime_packages)
string(REGEX REPLACE " +" ", " runtime_packages "${runtime_packages}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME garner)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Garner developers <garner@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collects structured data from web pages by rules")
# The long description; CPack puts the summary above it and indents it as a control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Garner keeps a tree of collection rules and runs them in an embedded browser,
from its window or without one (garner-tool run, for cron, systemd timers and cluster
jobs), and exports the results to Excel, CSV, JSON Lines or SQLite.")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${runtime_packages}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
include(CPack)
