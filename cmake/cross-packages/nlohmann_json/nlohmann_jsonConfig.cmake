# nlohmann-json for a cross build: the build machine's header-only copy, staged in the build
# tree so that the target's include path gains only the nlohmann folder and not the build
# machine's whole /usr/include (whose C library headers would shadow the target's).
if(TARGET nlohmann_json::nlohmann_json)
  return()
endif()

find_path(CUOPR_NLOHMANN_JSON_HOST_INCLUDE nlohmann/json.hpp
          PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT CUOPR_NLOHMANN_JSON_HOST_INCLUDE)
  set(nlohmann_json_FOUND FALSE)
  set(nlohmann_json_NOT_FOUND_MESSAGE "nlohmann/json.hpp not found on the build machine (Debian: nlohmann-json3-dev)")
  return()
endif()

set(_cuopr_staged ${CMAKE_BINARY_DIR}/staged-include)
file(COPY ${CUOPR_NLOHMANN_JSON_HOST_INCLUDE}/nlohmann DESTINATION ${_cuopr_staged})

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_cuopr_staged})
set(nlohmann_json_FOUND TRUE)
unset(_cuopr_staged)
