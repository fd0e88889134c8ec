# The package's modules: the capabilities that need heavy dependencies are shared objects of their
# own, installed in the folder kesto_sdk_modules beside the library and opened by it on first use
# (kesto_sdk/modules/PackageModules.h). A host that never draws an SVG, converts a colour through
# OpenColorIO, imports a model or asks for the exact oriented box loads none of those
# dependencies, and builds without their development packages.
#
# Each module's sources stay in the library's source folders, beside the code that calls them,
# and are kept out of the library itself. The static build for fuzzing links them into the
# library directly (KESTO_STATIC_MODULES).

set(KESTO_MODULES svg color models hull)
set(KESTO_MODULE_svg_SOURCES kesto_sdk/icons/SvgRsvg.cpp)
set(KESTO_MODULE_color_SOURCES kesto_sdk/utils/ColorConfigState.cpp kesto_sdk/utils/ColorProcessors.cpp
    kesto_sdk/utils/ColorModule.cpp)
set(KESTO_MODULE_models_SOURCES kesto_sdk/import/AssimpImporterCameras.cpp kesto_sdk/import/AssimpImporterContext.cpp
    kesto_sdk/import/AssimpImporterMaterials.cpp kesto_sdk/import/AssimpImporterMeshes.cpp)
set(KESTO_MODULE_hull_SOURCES kesto_sdk/utils/MinimumVolumeBox.cpp)

# Every module source, for the library's own source list to leave out.
set(KESTO_MODULE_SOURCES)
foreach(module IN LISTS KESTO_MODULES)
    list(TRANSFORM KESTO_MODULE_${module}_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
    list(APPEND KESTO_MODULE_SOURCES ${KESTO_MODULE_${module}_SOURCES})
endforeach()

# Where the modules are built: beside the library, as they are installed.
set(KESTO_MODULE_OUTPUT_DIR ${PROJECT_BINARY_DIR}/kesto_sdk_modules)
add_custom_target(kesto_modules)

# Builds the module `name` (kesto_<name>.so) from its sources, linked with the libraries that
# follow; or, in the static build, adds them to the library.
function(kesto_add_module name)
    set(sources ${KESTO_MODULE_${name}_SOURCES})
    if(KESTO_FUZZ)
        target_sources(kesto_sdk PRIVATE ${sources})
        target_link_libraries(kesto_sdk PRIVATE ${ARGN})
        return()
    endif()
    # A shared library rather than a plain module, so that test programs that check its inner
    # parts can link it; the library still opens it by path.
    add_library(kesto_${name} SHARED ${sources})
    set_target_properties(kesto_${name} PROPERTIES
        PREFIX ""
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LIBRARY_OUTPUT_DIRECTORY ${KESTO_MODULE_OUTPUT_DIR}
        INSTALL_RPATH "$ORIGIN/..")
    target_link_libraries(kesto_${name} PRIVATE kesto_sdk ${ARGN})
    target_link_options(kesto_${name} PRIVATE -Wl,--no-undefined)
    kesto_warnings(kesto_${name})
    add_dependencies(kesto_modules kesto_${name})
    install(TARGETS kesto_${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/kesto_sdk_modules)
endfunction()
