# Configures and builds the clang fuzz build (cmake -P). Takes CLANGXX, SOURCE_DIR
# (tests/fuzz/standalone), BINARY_DIR, ROOT (the source tree), ASSET_PACK, DIST.
if(NOT CLANGXX OR NOT EXISTS "${CLANGXX}")
  message(FATAL_ERROR "clang++ not found; scripts/install-deps.sh installs clang and libclang-rt-14-dev")
endif()
foreach(_v SOURCE_DIR BINARY_DIR ROOT ASSET_PACK DIST)
  if(NOT ${_v})
    message(FATAL_ERROR "build_fuzzers: ${_v} is not set")
  endif()
endforeach()

# The fuzz build packs the same page files into its own copy of the asset table.
file(MAKE_DIRECTORY ${BINARY_DIR})
execute_process(COMMAND ${ASSET_PACK} --dist ${DIST} --out ${BINARY_DIR}/embedded_assets.cpp --namespace velmoor
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "asset-pack failed (${rc})")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}
                  -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=
                  -DVELMOOR_ROOT=${ROOT} -DVELMOOR_EMBEDDED_ASSETS=${BINARY_DIR}/embedded_assets.cpp
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the fuzz build failed (${rc})")
endif()
if(NOT JOBS)
  set(JOBS 2)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} -j${JOBS} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzz targets failed (${rc})")
endif()
