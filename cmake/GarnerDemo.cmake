# The demo pages (demo/ in the sources) go to bin/demo beside the executables, where the
# first start and "garner-tool rules demo" look for them. The folder is copied afresh
# whenever a page changes, so a page removed from the sources goes from the build too.
file(GLOB garner_demo_pages CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/demo/*")
set(garner_demo_stamp "${PROJECT_BINARY_DIR}/demo.stamp")
add_custom_command(OUTPUT "${garner_demo_stamp}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${PROJECT_BINARY_DIR}/bin/demo"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${PROJECT_SOURCE_DIR}/demo" "${PROJECT_BINARY_DIR}/bin/demo"
    COMMAND "${CMAKE_COMMAND}" -E touch "${garner_demo_stamp}"
    DEPENDS ${garner_demo_pages}
    COMMENT "Copying the demo pages to bin/demo")
add_custom_target(garner_demo ALL DEPENDS "${garner_demo_stamp}")
