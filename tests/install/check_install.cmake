# Installs the build into a temporary prefix, moves the installed tree to
# another folder, and builds the free-layout example against it twice:
# through pkg-config and through find_package. Each program is run against
# the installed library and must write its two-page PDF.
#
# In: BUILD (the build tree), WORK, SOURCE (this folder), PROGRAM (the C
# source), LIBDIR (CMAKE_INSTALL_LIBDIR), VERSION, CC, CFLAGS.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/installed)
# The tree must work where it lies now, not where it was installed.
file(RENAME ${WORK}/installed ${WORK}/moved)
set(prefix ${WORK}/moved)
foreach(f include/kbrapi101.h ${LIBDIR}/pkgconfig/kbrapi101.pc ${LIBDIR}/cmake/kbrapi101/kbrapi101Config.cmake
          ${LIBDIR}/cmake/kbrapi101/kbrapi101ConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(READ ${prefix}/${LIBDIR}/pkgconfig/kbrapi101.pc pc)
if(pc MATCHES "${WORK}")
  message(FATAL_ERROR "kbrapi101.pc names the install folder:\n${pc}")
endif()

function(check_program exe folder)
  file(MAKE_DIRECTORY ${folder})
  run("${exe}" ${exe} WORKING_DIRECTORY ${folder})
  run("qpdf --check" qpdf --check ${folder}/report.pdf)
  run("pdfinfo" pdfinfo ${folder}/report.pdf)
  if(NOT run_output MATCHES "Pages: +2\n")
    message(FATAL_ERROR "${exe} did not write two pages:\n${run_output}")
  endif()
  run("pdftotext" pdftotext ${folder}/report.pdf -)
  if(NOT run_output MATCHES "Monthly Report" OR NOT run_output MATCHES "Page 2 / 2")
    message(FATAL_ERROR "${exe} wrote other text:\n${run_output}")
  endif()
endfunction()

# pkg-config, from the moved tree.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run("pkg-config" pkg-config --cflags --libs kbrapi101)
separate_arguments(pc_flags UNIX_COMMAND "${run_output}")
run("pkg-config libdir" pkg-config --variable=libdir kbrapi101)
string(STRIP "${run_output}" pc_libdir)
get_filename_component(pc_libdir ${pc_libdir} REALPATH)
get_filename_component(want_libdir ${prefix}/${LIBDIR} REALPATH)
if(NOT pc_libdir STREQUAL want_libdir)
  message(FATAL_ERROR "pkg-config gives libdir ${pc_libdir}, not ${want_libdir}")
endif()
separate_arguments(cflags UNIX_COMMAND "${CFLAGS}")
run("cc with pkg-config" ${CC} ${cflags} ${PROGRAM} ${pc_flags} -Wl,-rpath,${pc_libdir} -o ${WORK}/pc_consumer)
check_program(${WORK}/pc_consumer ${WORK}/pc_run)

# find_package with the installed version, and a refused major version.
run("configure with find_package" ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/fp_build -DCMAKE_PREFIX_PATH=${prefix}
    -DKB_VERSION=${VERSION} -DCONSUMER_SOURCE=${PROGRAM} -DCMAKE_C_COMPILER=${CC} "-DCMAKE_C_FLAGS=${CFLAGS}")
run("build with find_package" ${CMAKE_COMMAND} --build ${WORK}/fp_build)
check_program(${WORK}/fp_build/consumer ${WORK}/fp_run)
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
math(EXPR next "${major} + 1")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/fp_next -DCMAKE_PREFIX_PATH=${prefix}
                        -DKB_VERSION=${next}.0 -DCONSUMER_SOURCE=${PROGRAM}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "find_package(kbrapi101 ${next}.0) accepted version ${VERSION}")
endif()
