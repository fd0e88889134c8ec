# Warnings every target of the project builds with; the build is kept free of them.
function(kesto_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
