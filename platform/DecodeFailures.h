// Pictures this run could not decode (a resource texture, a paint, the sky,
// the ground): each is said once on standard error with its reason, and a
// headless render, which must show every picture it was given, ends non-zero
// when any failed rather than write a picture that silently lacks one.
#pragma once

#include <string>

// Says "tarvo: WHAT: WHY" on standard error the first time WHAT fails, and
// counts it; say is false where the caller has already told the user.
void NoteDecodeFailure(const std::string& what, const std::string& why, bool say = true);
// How many different pictures have failed so far.
unsigned DecodeFailureCount();
