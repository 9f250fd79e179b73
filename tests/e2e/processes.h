// Processes of the end-to-end harness: starting one with its output in files,
// waiting for it, ending it by its PID and saying how it ended; the program
// under test and its wrapper; programs looked up in PATH; and process
// sessions, whose members outlive their leader unless ended by PID too.
//
// Start reading at startCommand. Every process started here is ended by its
// PID, never by its name: tests run in parallel, each with its own servers.
//
// Environment variables read here:
//   GLSKETCH_E2E_WRAPPER        a command prefix, split on blanks, run in front of the
//                               program, e.g. "valgrind --error-exitcode=99 --quiet".
//   GLSKETCH_E2E_PROGRAM        the executable to drive instead of GLSKETCH_EXE, e.g. the
//                               Windows build's glsketch.exe, with scripts/wine.sh as wrapper.
// A program started here gets the caller's whole environment, with DISPLAY set
// to the display named, so settings like ASAN_OPTIONS reach it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "waiting.h"

namespace xdriver {

// ---- Files -----------------------------------------------------------------

// Creates path and its missing parents; true when the folder exists afterwards.
bool makeDirectories(const std::string& path);

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

// ---- Starting and ending ---------------------------------------------------

struct Process {
    pid_t pid = -1;
    std::string stdoutPath;
    std::string stderrPath;
    bool ended = false;  // reaped; status then holds what waitpid gave
    int status = 0;
};

// What a child gets between fork and exec.
struct ChildSetup {
    // Its standard input, output and error; -1 leaves the caller's.
    int in = -1;
    int out = -1;
    int err = -1;
    // One more descriptor that stays open across exec; -1 for none.
    int inherited = -1;
    // Asked to end (SIGTERM) when the thread that started it ends, however
    // that thread ends: a server then outlives no test.
    bool endsWithCaller = false;
};

// The caller's environment, with the entries of replacements ("NAME=value")
// in place of those of the same names.
std::vector<std::string> environmentWith(const std::vector<std::string>& replacements);

// Starts command (its first word looked up in PATH) with exactly this
// environment. Its PID, or -1 with the reason in error when it cannot be
// started (exec's own error, not a guess).
pid_t startChild(const std::vector<std::string>& command,
                 const std::vector<std::string>& environment, const ChildSetup& setup,
                 std::string& error);

// Starts command (its first word looked up in PATH) on displayName, with no
// wrapper, its output going to outputPrefix + ".stdout" and ".stderr"
// (truncated). The entries of extraEnvironment ("NAME=value") replace those of
// the caller's. False, with the reason in error, when it cannot be started.
bool startCommand(Process& process, const std::vector<std::string>& command,
                  const std::string& displayName, const std::string& outputPrefix,
                  std::string& error, const std::vector<std::string>& extraEnvironment = {});

// True while the process has not ended. Reaps it if it has.
bool isRunning(Process& process);

// Waits, within the scaled bound, for the process to end and reaps it; its
// status is then in process.status. False if it is still running at the bound.
bool waitForExit(Process& process, Milliseconds bound = DEFAULT_BOUND);

// Kills the process by its PID (SIGKILL) if it is still running, and reaps it.
void killProcess(Process& process);

// "exited with status 3", "killed by signal 11 (Segmentation fault)".
std::string describeStatus(int status);

// The process's resident memory (VmRSS in /proc/PID/status) in KiB; -1 when
// it cannot be read.
long residentKilobytes(pid_t pid);

// ---- The program under test ------------------------------------------------
// GLSKETCH_EXE, the built glsketch, is CMake's (xdriver.h lists its definitions).

// The executable under test: GLSKETCH_E2E_PROGRAM, or else GLSKETCH_EXE.
std::string programPath();

// The command line that launchProgram runs: GLSKETCH_E2E_WRAPPER's words, the
// executable, then the arguments.
std::vector<std::string> programCommand(const std::string& executable,
                                        const std::vector<std::string>& arguments);

// Starts the program on displayName with its standard output and error going
// to outputPrefix + ".stdout" and ".stderr" (truncated). False, with the reason
// in error, when it cannot be started.
bool launchProgram(Process& process, const std::string& executable,
                   const std::vector<std::string>& arguments, const std::string& displayName,
                   const std::string& outputPrefix, std::string& error);

}  // namespace xdriver

// For the desktops built on a compositor, which start more than the program:
// commands run to their end, programs looked up in PATH, process sessions.
namespace e2e {

// ---- Running to the end ----------------------------------------------------

// Runs the command on the X display, its output going to outputPrefix +
// ".stdout" and ".stderr", with the entries of environment ("NAME=value")
// replacing the caller's, and waits for it to end with status 0. False, with
// what it said, otherwise.
bool runToEnd(const std::vector<std::string>& command, const std::string& display,
              const std::string& outputPrefix, const std::vector<std::string>& environment,
              std::string& error);

// ---- PATH ------------------------------------------------------------------

// Where the program is in the folders of PATH; empty when in none.
std::string pathOf(const std::string& program);

// ---- Process sessions ------------------------------------------------------
// A POSIX session (setsid): a process and whatever it starts that does not
// leave it, all with the leader's PID as their session id.

// The processes of a process session, by its id (its leader's PID).
std::vector<pid_t> processSessionMembers(pid_t sessionId);

// Whether the process is gone, or a zombie waiting for its parent to reap it
// (a compositor's Xwayland is no child of ours, and init may be slow to).
bool processEnded(pid_t pid);

// Ends the leader of a process session (started with setsid) by its PID and
// waits for it; then whatever else it started in its session, and that stayed
// there (Xwayland, a bus), is ended too, by PID: asked first, then killed.
void endProcessSession(xdriver::Process& leader);

}  // namespace e2e
