# The Debian package (./package.sh, or cpack -G DEB in a build folder): the programs in
# lib/garner with the demo pages beside them, where both look for the pages; the commands on
# the path in bin; the desktop entry and its icon. The installed programs never write their own
# folder: they keep their files in the user's data folder (ProgramFolder.h).
set(garner_program_dir lib/garner)
install(TARGETS garner garner-tool garner-tool-browser RUNTIME DESTINATION ${garner_program_dir})
install(DIRECTORY "${PROJECT_SOURCE_DIR}/demo/" DESTINATION ${garner_program_dir}/demo)
# Tells the programs they are installed, whoever runs them (root could write the folder).
install(FILES "${PROJECT_SOURCE_DIR}/deploy/garner-installed" DESTINATION ${garner_program_dir})
foreach(program garner garner-tool)
    set(link "${PROJECT_BINARY_DIR}/package-links/${program}")
    file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/package-links")
    file(CREATE_LINK "../${garner_program_dir}/${program}" "${link}" SYMBOLIC)
    install(FILES "${link}" DESTINATION bin)
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/deploy/garner.desktop" DESTINATION share/applications)

# What Debian asks of a package: the copyright file, the changelog (gzipped, as for a native
# package) and a manual page per command, made from the programs' own --help.
set(garner_doc_dir "${PROJECT_BINARY_DIR}/package-doc")
file(MAKE_DIRECTORY "${garner_doc_dir}")
set(garner_manpage "${PROJECT_SOURCE_DIR}/scripts/manpage.sh")
add_custom_command(OUTPUT "${garner_doc_dir}/changelog.gz"
    COMMAND gzip -9n -c "${PROJECT_SOURCE_DIR}/deploy/debian/changelog" > "${garner_doc_dir}/changelog.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/deploy/debian/changelog" VERBATIM)
add_custom_command(OUTPUT "${garner_doc_dir}/garner.1.gz"
    COMMAND bash "${garner_manpage}" "${garner_doc_dir}/garner.1.gz" garner "collect structured data from web pages by rules"
        "'$<TARGET_FILE:garner>' --help"
    DEPENDS garner "${garner_manpage}" VERBATIM)
set(garner_tool_help "")
foreach(command "" run rules results extract script)
    list(APPEND garner_tool_help "QT_QPA_PLATFORM=offscreen '$<TARGET_FILE:garner-tool>' ${command} --help")
endforeach()
add_custom_command(OUTPUT "${garner_doc_dir}/garner-tool.1.gz"
    COMMAND bash "${garner_manpage}" "${garner_doc_dir}/garner-tool.1.gz" garner-tool
        "run Garner's rules, rule library and results from the command line" ${garner_tool_help}
    DEPENDS garner-tool garner-tool-browser "${garner_manpage}" VERBATIM)
add_custom_target(garner_package_doc ALL DEPENDS "${garner_doc_dir}/changelog.gz" "${garner_doc_dir}/garner.1.gz"
    "${garner_doc_dir}/garner-tool.1.gz")
install(FILES "${PROJECT_SOURCE_DIR}/deploy/debian/copyright" "${garner_doc_dir}/changelog.gz" DESTINATION share/doc/garner)
install(FILES "${garner_doc_dir}/garner.1.gz" "${garner_doc_dir}/garner-tool.1.gz" DESTINATION share/man/man1)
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
# The address answers for the package; give the packager's own with -DGARNER_MAINTAINER=...
set(GARNER_MAINTAINER "Garner developers <developers@garner.example>" CACHE STRING "the Debian package's maintainer")
set(CPACK_PACKAGE_CONTACT "${GARNER_MAINTAINER}")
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
