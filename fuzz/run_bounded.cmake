# One bounded fuzz run, as the tests run it: a fixed number of runs from a fixed seed, on a fresh
# working corpus grown from the seed files. The working folder goes when the run passes, and stays
# with the failing input when it does not.
#   cmake -DFUZZER=program -DSEEDS=folder -DWORK=folder -DDICT=file -DRUNS=n -P run_bounded.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
execute_process(
    COMMAND ${FUZZER} -runs=${RUNS} -seed=1 -max_len=4096 -dict=${DICT} -print_final_stats=1
            -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus ${SEEDS}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed (${status}); the input is in ${WORK}/artifacts/")
endif()
file(REMOVE_RECURSE ${WORK})
