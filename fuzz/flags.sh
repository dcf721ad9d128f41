# The sanitizer build's compiler and flags, shared by the fuzz targets
# (fuzz/run.sh) and the test suite's sanitizer run (scripts/sanitize.sh) so
# that the second compiles only what the first did not. Line tables only for
# debugging: stack traces keep their lines, and two cores build it in minutes.
sanitizer_flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
sanitizer_cmake=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  -DCMAKE_C_FLAGS="$sanitizer_flags" -DCMAKE_CXX_FLAGS="$sanitizer_flags"
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG"
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG"
  -DTARVO_FUZZ=ON -DTARVO_BENCH=OFF)
