# Warnings for our own targets; call orstul_warnings(target).
function(orstul_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
endfunction()
