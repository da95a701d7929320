# The warnings of the project's own targets; errors only when LUMARC_WERROR is on (the
# presets and CI), so that a packager's compiler never fails the build on a new warning.
function(lumarc_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
    $<$<BOOL:${LUMARC_WERROR}>:-Werror>)
endfunction()
