# Installs the library, its public headers (below include/kesto_sdk, keeping the source
# layout), a CMake package giving kesto_sdk::kesto_sdk and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS kesto_sdk EXPORT kesto_sdkTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(root IN LISTS KESTO_SOURCE_ROOTS)
    install(DIRECTORY ${root} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kesto_sdk
        FILES_MATCHING PATTERN "*.h" PATTERN "*.def"
        PATTERN "internal" EXCLUDE)
endforeach()

set(KESTO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kesto_sdk)
install(EXPORT kesto_sdkTargets NAMESPACE kesto_sdk:: DESTINATION ${KESTO_CMAKE_DIR})
configure_package_config_file(cmake/kesto_sdkConfig.cmake.in
    ${PROJECT_BINARY_DIR}/kesto_sdkConfig.cmake INSTALL_DESTINATION ${KESTO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kesto_sdkConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kesto_sdkConfig.cmake ${PROJECT_BINARY_DIR}/kesto_sdkConfigVersion.cmake
    DESTINATION ${KESTO_CMAKE_DIR})

configure_file(cmake/kesto_sdk.pc.in ${PROJECT_BINARY_DIR}/kesto_sdk.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kesto_sdk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
