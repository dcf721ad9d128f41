// The fetch's certificate check against a real TLS server on loopback: a
// self-signed certificate made for the test is refused with that reason, and
// the same server is fetched from once its certificate is the trusted authority.
#include "platform/WebFetch.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool HaveOpenssl() { return std::system("command -v openssl >/dev/null 2>&1") == 0; }

// `openssl s_server -www` on a port of its own choosing, with a fresh key and
// a self-signed certificate for 127.0.0.1; ended with the fixture.
class SelfSignedServer {
public:
    explicit SelfSignedServer(const TempDir& dir) : cert_(dir.File("cert.pem"))
    {
        const std::string key = dir.File("key.pem");
        const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                                 "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" + key +
                                 "' -out '" + cert_ + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            // the refused handshakes are reported on stderr: not the test's output
            if (freopen("/dev/null", "w", stderr) == nullptr) _exit(127);
            // port 0: the server binds a free port and names it on its "ACCEPT"
            // line, which stdbuf lets through the pipe at once
            execlp("stdbuf", "stdbuf", "-oL", "openssl", "s_server", "-www", "-accept", "127.0.0.1:0", "-cert",
                   cert_.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        lines_ = fdopen(out[0], "r");
        char line[256];
        while (pid_ > 0 && lines_ != nullptr && std::fgets(line, sizeof line, lines_) != nullptr) {
            const std::string text = line;
            if (text.rfind("ACCEPT ", 0) != 0) continue;
            const size_t colon = text.rfind(':');
            port_ = std::atoi(text.c_str() + colon + 1);
            break;
        }
    }
    ~SelfSignedServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        // open until the server has gone: it may write a line per connection
        if (lines_ != nullptr) std::fclose(lines_);
    }
    SelfSignedServer(const SelfSignedServer&) = delete;
    SelfSignedServer& operator=(const SelfSignedServer&) = delete;

    bool running() const { return port_ > 0; }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
    const std::string& cert() const { return cert_; }

private:
    std::string cert_;
    pid_t pid_ = -1;
    FILE* lines_ = nullptr;
    int port_ = 0;
};

FetchLimits QuickLimits()
{
    FetchLimits limits;
    limits.connectTimeoutMs = 2000;
    limits.totalTimeoutMs = 4000;
    return limits;
}

TEST(WebFetchTls, ASelfSignedCertificateIsRefusedUnlessItIsTheTrustedAuthority)
{
    if (!HaveOpenssl()) GTEST_SKIP() << "openssl is not installed (scripts/install-deps.sh installs it)";
    TempDir dir;
    SelfSignedServer server(dir);
    ASSERT_TRUE(server.running()) << "openssl s_server did not start";

    const FetchResult refused = FetchUrl(server.Url(), QuickLimits(), nullptr, nullptr);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.body.empty());
    EXPECT_NE(refused.error.find("the server's certificate could not be verified"), std::string::npos)
        << refused.error;
    EXPECT_NE(refused.error.find("self-signed certificate"), std::string::npos) << refused.error;

    FetchLimits trusting = QuickLimits();
    trusting.caFile = server.cert();
    const FetchResult fetched = FetchUrl(server.Url(), trusting, nullptr, nullptr);
    ASSERT_TRUE(fetched.ok) << fetched.error;
    EXPECT_EQ(fetched.status, 200);
    // -www answers with a page about the connection
    EXPECT_NE(std::string(fetched.body.begin(), fetched.body.end()).find("<HTML>"), std::string::npos);
}

}  // namespace
