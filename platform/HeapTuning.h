// How the C library's allocator gives memory back: blocks of a picture's
// size go straight to the system when they are freed, so the pixels decoded
// at set-up do not stay in the process after their upload.
#pragma once

// Before the first large allocation of the process.
void ReturnLargeBlocksWhenFreed();
