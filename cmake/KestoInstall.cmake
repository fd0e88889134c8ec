# Installs the library, its public headers (below include/kesto_sdk, keeping the source
# layout), a CMake package giving kesto_sdk::kesto_sdk and a pkg-config file.
#
# Only the public headers are installed: the core's (core/, without internal/) and the SDK's
# (kesto_sdk/api/). The SDK's are installed in their readable form, written at build time by
# cmake/public_headers.py from the source headers and their operation tables (ops/*.def): plain
# declarations, each under its comment. The tables and their macros (OpList.h) stay in the tree.
include(CMakePackageConfigHelpers)

# A host needs C++20 to read the headers: the requirement travels with the target.
target_compile_features(kesto_sdk INTERFACE cxx_std_20)

install(TARGETS kesto_sdk EXPORT kesto_sdkTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY core DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kesto_sdk
    FILES_MATCHING PATTERN "*.h"
    PATTERN "internal" EXCLUDE)

file(GLOB KESTO_API_HEADERS CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} kesto_sdk/api/*.h)
list(REMOVE_ITEM KESTO_API_HEADERS kesto_sdk/api/OpList.h)
file(GLOB KESTO_API_TABLES CONFIGURE_DEPENDS kesto_sdk/api/ops/*.def)
set(KESTO_PUBLIC_INCLUDE_DIR ${PROJECT_BINARY_DIR}/public)
set(KESTO_PUBLIC_API_HEADERS ${KESTO_API_HEADERS})
list(TRANSFORM KESTO_PUBLIC_API_HEADERS PREPEND ${KESTO_PUBLIC_INCLUDE_DIR}/)
set(KESTO_API_SOURCE_HEADERS ${KESTO_API_HEADERS})
list(TRANSFORM KESTO_API_SOURCE_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/)
add_custom_command(OUTPUT ${KESTO_PUBLIC_API_HEADERS}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/public_headers.py
        ${CMAKE_CXX_COMPILER} ${PROJECT_SOURCE_DIR} ${KESTO_PUBLIC_INCLUDE_DIR} ${KESTO_API_HEADERS}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/public_headers.py ${KESTO_API_SOURCE_HEADERS}
        ${KESTO_API_TABLES} ${PROJECT_SOURCE_DIR}/kesto_sdk/api/OpList.h
    COMMENT "Writing the readable public headers"
    VERBATIM)
add_custom_target(kesto_public_headers ALL DEPENDS ${KESTO_PUBLIC_API_HEADERS})
install(DIRECTORY ${KESTO_PUBLIC_INCLUDE_DIR}/kesto_sdk DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kesto_sdk)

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
