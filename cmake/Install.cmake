# What `cmake --install` puts in place: the libraries and their headers, the two programs
# and their man pages, lumarc(3), the documentation (with the API reference when Doxygen
# made it), the CMake package (find_package(Lumarc CONFIG)) and lumarc.pc.
include(CMakePackageConfigHelpers)

set(LUMARC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Lumarc)
set(LUMARC_LIBRARIES Lumarc lumarc_ext lumarc lumarc_pixels platform_host platform)

install(TARGETS ${LUMARC_LIBRARIES} EXPORT LumarcTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS demo palview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS lumarc_window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/lumarc)
if(TARGET lumarc_video)
  install(TARGETS lumarc_video LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/lumarc)
endif()
install(DIRECTORY lumarc/include/lumarc DESTINATION ${LUMARC_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
install(DIRECTORY platform DESTINATION ${LUMARC_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
install(FILES ${LUMARC_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${LUMARC_LIBRARY_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
install(FILES LICENSE README.md docs/programming.md docs/programming.png docs/pace.md docs/trace.md docs/recording.md
              docs/web.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(LUMARC_API_REFERENCE)
  install(DIRECTORY ${LUMARC_API_REFERENCE}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html)
endif()

install(EXPORT LumarcTargets NAMESPACE Lumarc:: DESTINATION ${LUMARC_CMAKE_DIR})
# A static library's own dependencies are the consumer's to link, so its config finds them.
if(BUILD_SHARED_LIBS)
  set(LUMARC_STATIC OFF)
else()
  set(LUMARC_STATIC ON)
endif()
configure_package_config_file(cmake/LumarcConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/LumarcConfig.cmake
  INSTALL_DESTINATION ${LUMARC_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/LumarcConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LumarcConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/LumarcConfigVersion.cmake
        DESTINATION ${LUMARC_CMAKE_DIR})

# pkg-config: a static build lists its dependencies as requirements, since a plain
# `pkg-config --libs` must link.
# The window library is no dependency: it lives in the window module that the host loads.
if(LUMARC_STATIC)
  set(LUMARC_PC_REQUIRES "Requires: libpng libgif")
  set(LUMARC_PC_SYSTEM_LIBS "${CMAKE_THREAD_LIBS_INIT}")
  foreach(lib IN LISTS CMAKE_DL_LIBS)
    string(APPEND LUMARC_PC_SYSTEM_LIBS " -l${lib}")
  endforeach()
else()
  set(LUMARC_PC_REQUIRES "Requires.private: libpng libgif")
  set(LUMARC_PC_SYSTEM_LIBS "")
endif()
# Relocatable: the prefix is found from where the file lies.
file(RELATIVE_PATH LUMARC_PC_PREFIX /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
string(REGEX REPLACE "/$" "" LUMARC_PC_PREFIX "${LUMARC_PC_PREFIX}")
configure_file(cmake/lumarc.pc.in ${CMAKE_CURRENT_BINARY_DIR}/lumarc.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lumarc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Package metadata for `cpack`: name, version, summary and licence.
set(CPACK_PACKAGE_NAME lumarc)
set(CPACK_PACKAGE_VENDOR "The Lumarc developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Lumarc developers")
set(CPACK_GENERATOR TGZ)
include(CPack)
