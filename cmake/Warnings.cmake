# Warnings for our own targets; call pickit_warnings(target).
function(pickit_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
endfunction()
