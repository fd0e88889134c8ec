# Unity builds (KESTO_UNITY_BUILD, used by tools/test): a target's sources are compiled in batches,
# one translation unit per batch. Under the sanitizers most of a file's compile time goes to the
# code of the inline functions and templates it uses (gtest's, the standard library's, the
# library's own headers), which every translation unit emits again; a batch emits them once.
# Names at file scope (anonymous namespaces included) must therefore differ between the sources of
# one target.
set(KESTO_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per translation unit in unity builds")

# Turns the unity build on for `target`. The sources that follow are compiled on their own; so is
# every source that brings names of another namespace in at file scope (`using namespace ...`, or
# `using impl::Node;` or `using Node = kesto_sdk::Node;` where the library has a Node of another
# namespace too), which would change what the names of the sources after it mean.
set(kesto_twins "(Node|Input|Output|Path|Layout|LibInfo|EnumItem|Scene|Image|Svg)")
function(kesto_unity target)
    if(NOT KESTO_UNITY_BUILD)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KESTO_UNITY_BATCH_SIZE})
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE)
        if(NOT path MATCHES "\\.cpp$")
            continue()
        endif()
        # Generated data sources (embed_zlib) share their stream names; they compile in no time.
        if(path MATCHES "^${PROJECT_BINARY_DIR}/")
            set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            continue()
        endif()
        file(STRINGS ${path} imports REGEX
            "^using (namespace |(zr::kesto_sdk::)?impl::${kesto_twins};|${kesto_twins} = )")
        if(imports OR path IN_LIST ARGN)
            set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
