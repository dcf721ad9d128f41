// scripts/install-deps.sh against stand-ins for dpkg-query, apt-get and sudo
// on PATH: with everything installed it asks apt for nothing (no update); the
// test stack is installed only for --test; only the missing packages are
// installed, after one update; a lock held by another apt is waited for.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct ScriptRun {
    int status = -1;
    std::string output;  // standard output and error
    std::string apt;     // each apt-get call, one a line
};

class InstallDeps : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override
    {
        // dpkg-query answers "installed" for every package but those in $MISSING
        Tool("dpkg-query", "shift 2\nfor p in \"$@\"; do case \" $MISSING \" in *\" $p \"*) ;; "
                           "*) printf '%s=installed ' \"$p\";; esac; done\n");
        // apt-get notes its call; update fails on the lock while $LOCKS holds a count above 0
        Tool("apt-get", "echo \"$*\" >> \"$LOG\"\ncase \"$*\" in *update*)\n"
                        "  n=$(cat \"$LOCKS\" 2>/dev/null || echo 0)\n"
                        "  if [ \"$n\" -gt 0 ]; then echo $((n - 1)) > \"$LOCKS\"; "
                        "echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by process 7 (apt-get)'; "
                        "exit 100; fi;;\nesac\n");
        Tool("sudo", "exec \"$@\"\n");
    }

    void Tool(const std::string& name, const std::string& body)
    {
        const std::string path = dir.Write("bin/" + name, "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0755);
    }

    ScriptRun Install(const std::string& args, const std::string& missing, int locks = 0)
    {
        if (locks > 0) dir.Write("locks", std::to_string(locks) + "\n");
        std::string script = __FILE__;
        script = script.substr(0, script.rfind("/tests/")) + "/scripts/install-deps.sh";
        const std::string command = "env PATH='" + dir.File("bin") + ":/usr/bin:/bin' MISSING='" + missing +
                                    "' LOG='" + dir.File("apt.log") + "' LOCKS='" + dir.File("locks") +
                                    "' TARVO_APT_LOCK_PAUSE=0 bash '" + script + "' " + args + " 2>&1";
        const ShellOutput shell = RunShell(command);
        ScriptRun run;
        run.status = shell.status;
        run.output = shell.text;
        const auto log = ReadFileBytes(dir.File("apt.log"));
        run.apt.assign(log.begin(), log.end());
        std::remove(dir.File("apt.log").c_str());
        return run;
    }
};

}  // namespace

TEST_F(InstallDeps, AptIsAskedOnlyForWhatIsMissing)
{
    const struct {
        const char* args;
        const char* missing;
        const char* apt;  // the apt-get calls expected, "" for none
    } cases[] = {
        {"", "", ""},
        {"--test", "", ""},
        // the test stack is not the default's business
        {"", "lintian xvfb", ""},
        {"--test", "lintian xvfb",
         "-o DPkg::Lock::Timeout=600 update -q\n"
         "-o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends xvfb lintian\n"},
        {"", "cmake not-a-tarvo-package",
         "-o DPkg::Lock::Timeout=600 update -q\n"
         "-o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends cmake\n"},
    };
    for (const auto& c : cases) {
        const ScriptRun run = Install(c.args, c.missing);
        EXPECT_EQ(run.status, 0) << c.args << " / " << c.missing << ": " << run.output;
        EXPECT_EQ(run.apt, c.apt) << c.args << " / " << c.missing;
    }
    EXPECT_EQ(Install("--everything", "").status, 2);
}

TEST_F(InstallDeps, ALockHeldByAnotherAptIsWaitedFor)
{
    const ScriptRun run = Install("", "cmake", 2);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Waiting for another package manager"), std::string::npos) << run.output;
    EXPECT_EQ(run.apt, "-o DPkg::Lock::Timeout=600 update -q\n"
                       "-o DPkg::Lock::Timeout=600 update -q\n"
                       "-o DPkg::Lock::Timeout=600 update -q\n"
                       "-o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends cmake\n");
}
