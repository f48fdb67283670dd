# Runs one fuzz target (cmake -P). Takes FUZZER, WORK and either SEEDS (a seed
# folder: copied into WORK/corpus, which the run may grow, then fuzzed for SECONDS,
# or $ENV{VELMOOR_FUZZ_SECONDS} when set, with MAX_LEN and an optional DICT) or INPUTS (a folder of inputs that once
# failed: each is run once).
foreach(_v FUZZER WORK)
  if(NOT ${_v})
    message(FATAL_ERROR "run_fuzzer: ${_v} is not set")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORK}/artifacts)

if(INPUTS)
  file(GLOB _inputs LIST_DIRECTORIES false ${INPUTS}/*)
  if(NOT _inputs)
    message(FATAL_ERROR "no inputs in ${INPUTS}")
  endif()
  execute_process(COMMAND ${FUZZER} -artifact_prefix=${WORK}/artifacts/ ${_inputs} RESULT_VARIABLE rc)
else()
  if(DEFINED ENV{VELMOOR_FUZZ_SECONDS})
    set(SECONDS $ENV{VELMOOR_FUZZ_SECONDS})
  endif()
  set(_dict)
  if(DICT)
    set(_dict -dict=${DICT})
  endif()
  file(MAKE_DIRECTORY ${WORK}/corpus)
  file(COPY ${SEEDS}/ DESTINATION ${WORK}/corpus)
  execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=30 -max_len=${MAX_LEN} ${_dict}
                    -print_funcs=0 -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus
                  RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${rc}); the failing input is in ${WORK}/artifacts")
endif()
