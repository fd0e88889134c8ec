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
# namespace too), which would change what the names of the sources after it mean. Each list that
# starts with the word APART is batched only within itself: its sources name the public handles
# (Node, Input ...) unqualified inside the library's own namespace, where a source before them
# that includes the library's own classes of those names would change their meaning.
set(kesto_twins "(Node|Input|Output|Path|Layout|LibInfo|EnumItem|Scene|Image|Svg)")
function(kesto_unity target)
    if(NOT KESTO_UNITY_BUILD)
        return()
    endif()
    set(kind separate)
    set(kinds main)
    set(main_count 0)
    foreach(arg IN LISTS ARGN)
        if(arg STREQUAL "APART")
            list(LENGTH kinds n)
            set(kind apart${n})
            list(APPEND kinds ${kind})
            set(${kind}_count 0)
        else()
            list(APPEND ${kind}_sources ${arg})
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        get_filename_component(path ${source} ABSOLUTE)
        if(NOT path MATCHES "\\.cpp$")
            continue()
        endif()
        # Generated data sources (embed_zlib) share their stream names; they compile in no time.
        if(path MATCHES "^${PROJECT_BINARY_DIR}/")
            continue()
        endif()
        file(STRINGS ${path} imports REGEX
            "^using (namespace |(zr::kesto_sdk::)?impl::${kesto_twins};|${kesto_twins} = )")
        if(imports OR path IN_LIST separate_sources)
            continue()
        endif()
        set(kind main)
        foreach(apart IN LISTS kinds)
            if(path IN_LIST ${apart}_sources)
                set(kind ${apart})
            endif()
        endforeach()
        math(EXPR batch "${${kind}_count} / ${KESTO_UNITY_BATCH_SIZE}")
        math(EXPR ${kind}_count "${${kind}_count} + 1")
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${kind}_${batch})
    endforeach()
endfunction()
