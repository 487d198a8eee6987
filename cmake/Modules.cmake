# scrivlet_module(name dir DEPS ...): one static library per source folder, made of every .cpp
# directly or deeper below it (sub-folders that are modules of their own are excluded by
# EXCLUDE). A module lists in DEPS only modules declared before it, so the libraries form no
# cycle.
set(SCRIVLET_CORE_MODULES "" CACHE INTERNAL "")
function(scrivlet_module name dir)
  cmake_parse_arguments(M "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  foreach(ex ${M_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}/")
  endforeach()
  if(NOT srcs)
    add_library(scrivlet_${name} INTERFACE)
    target_include_directories(scrivlet_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(scrivlet_${name} INTERFACE ${M_DEPS})
  else()
    add_library(scrivlet_${name} STATIC ${srcs})
    target_include_directories(scrivlet_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(scrivlet_${name} PUBLIC ${M_DEPS})
  endif()
  if(dir MATCHES "^src/core/")
    set(SCRIVLET_CORE_MODULES ${SCRIVLET_CORE_MODULES} ${name} CACHE INTERNAL "")
  endif()
endfunction()
