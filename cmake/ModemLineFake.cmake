# modemline_fake: the kernel's modem-line calls on one watched terminal
# device, answered by an emulation (tests/support/modemlinefake.h). A program
# that links it defines ioctl itself, which takes the place of the C
# library's for Qt as well; no preloading is needed, so it works the same
# under AddressSanitizer. Used by the tests and the benchmarks.
function(orstul_modemline_fake)
  if(TARGET modemline_fake)
    return()
  endif()
  set(dir ${PROJECT_SOURCE_DIR}/tests/support)
  add_library(modemline_fake STATIC ${dir}/modemlinefake.cpp ${dir}/modemlinefake.h)
  target_include_directories(modemline_fake PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(modemline_fake PUBLIC Qt6::Core ${CMAKE_DL_LIBS})
  orstul_warnings(modemline_fake)
endfunction()
