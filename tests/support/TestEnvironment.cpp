// Every test program finds the staged program and resources through
// TARVO_BIN_DIR and TARVO_SHARE_DIR; unless the caller set them, they point
// at this build's stage.
#include <cstdlib>

namespace {
const bool kEnvironmentSet = [] {
    setenv("TARVO_SHARE_DIR", TARVO_TEST_SHARE_DIR, 0);
    setenv("TARVO_BIN_DIR", TARVO_TEST_BIN_DIR, 0);
    return true;
}();
}  // namespace
