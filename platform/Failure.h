// What a loader answers: done, or why not in its own words, so that the
// caller says the loader's reason instead of guessing one.
#pragma once

#include <string>
#include <utility>

class Failure {
public:
    Failure() = default;  // nothing failed
    static Failure Because(std::string why) { return Failure(std::move(why)); }

    bool failed() const { return !why_.empty(); }
    const std::string& why() const { return why_; }
    // "where: why", for a caller that knows where the loader was looking.
    Failure Within(const std::string& where) const { return failed() ? Because(where + ": " + why_) : Failure(); }

private:
    explicit Failure(std::string why) : why_(why.empty() ? std::string("failed") : std::move(why)) {}
    std::string why_;
};
