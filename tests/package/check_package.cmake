# Installs the built library into a scratch prefix, then configures, builds and runs the
# example host against it with find_package, the way an outside host would.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
if(NOT EXISTS ${prefix}/include/kesto_sdk/core/zr.h)
    message(FATAL_ERROR "core/zr.h was not installed below include/kesto_sdk")
endif()

# Only the public headers are installed: the core's and the SDK's interface, in readable form.
set(include_root ${prefix}/include/kesto_sdk)
foreach(public kesto_sdk/api/Scene.h kesto_sdk/api/Node.h kesto_sdk/api/Input.h core/values/String.h)
    if(NOT EXISTS ${include_root}/${public})
        message(FATAL_ERROR "${public} was not installed")
    endif()
endforeach()
foreach(private kesto_sdk/scene kesto_sdk/attrs kesto_sdk/nodes kesto_sdk/api/ops kesto_sdk/api/OpList.h
        core/values/internal core/platform/internal)
    if(EXISTS ${include_root}/${private})
        message(FATAL_ERROR "${private} is not public but was installed")
    endif()
endforeach()
file(GLOB_RECURSE installed_api RELATIVE ${include_root} ${include_root}/kesto_sdk/*)
foreach(header IN LISTS installed_api)
    file(READ ${include_root}/${header} text)
    if(text MATCHES "ZR_OP|\\.def\"")
        message(FATAL_ERROR "${header} still declares through an operation table")
    endif()
endforeach()

set(flags "")
if(SANITIZE)
    set(flags "-fsanitize=${SANITIZE}")
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${WORK_DIR}/build -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${flags}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/kesto_tour)
message(STATUS "${last_output}")
# A few lines of the tour's output, one regular expression each (run() checked its exit status).
set(tour_lines
    "kesto_sdk [0-9]+\\.[0-9]+"
    "\n  [1-9][0-9]* node types loaded\n"
    "\n  camera +[1-9][0-9]* types: "
    "\n  misc\\. +[1-9][0-9]* types: "
    "\n  paint\\.color is connected to checker\\.outColor\n"
    "\n  lamp\\.intensity +\\(real\\) += 25\n"
    "\n  lamp\\.color +\\(rgba\\) += \\(1, 0\\.8, 0\\.6, 1\\)\n"
    "\n  paint\\.type +\\(string\\) += plastic\n"
    "\n  props\\.material +\\(node\\) += paint\n"
    "\n  event: input changed: lamp\\.intensity = 40"
    "\n  after the edit: lamp\\.intensity = 40, undo list: \\[Brighten the lamp\\]\n"
    "\n  after undo: +lamp\\.intensity = 25, redo list: \\[Brighten the lamp\\]\n"
    "\n  after redo: +lamp\\.intensity = 40\n"
    "\n  world\\|props\\|ball  material paint\n"
    "\n    world transform \\[1 0 0 0 \\| 0 1 0 0 \\| 0 0 1 0 \\| 0 2 -5 1\\]\n"
    "\n  ball hash [0-9a-f]+, after radius = 0\\.75: [0-9a-f]+\n"
    "Cannot connect String 'camera\\.projection' to Rgba 'checker\\.outColor', they have incompatible types\\.\n"
    "\n  connect camera\\.projection to checker\\.outColor: refused\n"
    "Cannot remove node lens\\.\n"
    "\n  remove the active camera's lens: refused\n"
    "\n  \\.ksa: [0-9]+ nodes saved, read back into a new scene: hashes agree\n"
    "\n  \\.ksx: [0-9]+ nodes saved, read back into a new scene: hashes agree\n"
    "\n  \\.ksz: [0-9]+ nodes saved, read back into a new scene: hashes agree\n"
    "\n  imported a fragment: [1-9][0-9]* nodes added, undo list: \\[Import fragment\\.\\]\n"
    "\n  after undo: [0-9]+ nodes, as before the import\n"
    "\n  lamp icon 64 x 64 written to [^\n]*kesto_tour_light\\.png\n"
    "\n  help page of [1-9][0-9]* node types written to [^\n]*kesto_tour_help\\.html\n"
    "\n  imported crate\\.obj: read, root crate\\.obj\n"
    "\n  mesh crate: [1-9][0-9]* points, 6 polygons\n"
    "\n  material wood: plastic\n"
    "\n  camera camera, environment skyDome\n"
    "\n  imported set\\.usda: read, root set\\.usda\n"
    "\n  areaLight Key\n"
    "\n  live objects: scenes 0, nodes 0, inputs 0, outputs 0, paths 0\n"
    "\ntour done\n")
foreach(line IN LISTS tour_lines)
    if(NOT last_output MATCHES "${line}")
        message(FATAL_ERROR "the tour printed no line matching '${line}'")
    endif()
endforeach()
# Every step of the tour found what it needed.
if(last_output MATCHES "\\(skipped: ")
    message(FATAL_ERROR "a step of the tour was skipped")
endif()

# The capabilities with heavy dependencies are modules beside the library, not its dependencies:
# neither the library nor its exported target names them, so a host needs none of their
# development packages.
set(heavy "OpenImageIO|OpenColorIO|assimp|rsvg|cairo|glib|gobject|qhull")
set(libdir ${prefix}/lib)
foreach(module kesto_svg kesto_color kesto_models kesto_hull)
    if(NOT EXISTS ${libdir}/kesto_sdk_modules/${module}.so)
        message(FATAL_ERROR "the module ${module}.so was not installed in lib/kesto_sdk_modules")
    endif()
endforeach()
file(GLOB installed_library ${libdir}/libkesto_sdk.so.*.*.*)
run(readelf -d ${installed_library})
string(REGEX MATCHALL "NEEDED[^\n]*" needed "${last_output}")
if(needed MATCHES "${heavy}")
    message(FATAL_ERROR "libkesto_sdk still needs a module's dependency: ${needed}")
endif()
file(READ ${libdir}/cmake/kesto_sdk/kesto_sdkTargets.cmake targets)
file(READ ${libdir}/cmake/kesto_sdk/kesto_sdkConfig.cmake config)
if(targets MATCHES "${heavy}" OR config MATCHES "find_dependency")
    message(FATAL_ERROR "the CMake package asks hosts for a module's dependency")
endif()

# A host that draws an icon, converts colours and imports an OBJ file through the modules found
# beside the installed library; then, with the modules taken away, the same calls fail as the
# operations do when their dependency cannot do the work.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package/modules_host -B ${WORK_DIR}/modules_host -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${flags}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/modules_host)
run(${WORK_DIR}/modules_host/modules_host present)
message(STATUS "${last_output}")
file(RENAME ${libdir}/kesto_sdk_modules ${libdir}/kesto_sdk_modules.away)
execute_process(COMMAND ${WORK_DIR}/modules_host/modules_host absent RESULT_VARIABLE rc OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
file(RENAME ${libdir}/kesto_sdk_modules.away ${libdir}/kesto_sdk_modules)
message(STATUS "${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the modules host failed without its modules (${rc}):\n${out}\n${err}")
endif()

# A host that includes one header and sets no C++ standard.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package/host -B ${WORK_DIR}/host -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${flags}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host)
run(${WORK_DIR}/host/one_header_host)
message(STATUS "${last_output}")
if(NOT last_output MATCHES "one-header host done")
    message(FATAL_ERROR "the one-header host failed")
endif()

# Every installed header compiles on its own (and twice in one unit), and all of them together
# under -Wall -Wextra -Wshadow -Wconversion -Werror.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package/headers -B ${WORK_DIR}/headers -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} -DHEADER_ROOT=${include_root})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/headers -j 2)

find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
    set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
    run(${PKG_CONFIG} --cflags --libs kesto_sdk)
    if(NOT last_output MATCHES "-lkesto_sdk")
        message(FATAL_ERROR "kesto_sdk.pc gives no link flags: ${last_output}")
    endif()
endif()
