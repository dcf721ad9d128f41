# The sanitizer build's compiler and flags, shared by the fuzz targets
# (fuzz/run.sh) and the test suite's sanitizer run (scripts/sanitize.sh) so
# that the second compiles only what the first did not. (With -O1 or line
# tables only, LeakSanitizer's tracer crashed at the end of a scene test.)
sanitizer_flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
sanitizer_cmake=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  -DCMAKE_C_FLAGS="$sanitizer_flags" -DCMAKE_CXX_FLAGS="$sanitizer_flags"
  -DTARVO_FUZZ=ON -DTARVO_BENCH=OFF)
# The sanitizers' run-time options. intercept_tls_get_addr=0: clang 14's
# LeakSanitizer follows dynamic TLS blocks that glibc 2.36 has already
# released (Mesa's threads), and its tracer then crashes at the end of a run.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
