// Starting, waiting for and ending processes by PID; processes.h says how
// they are used.
#include "processes.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xdriver {

// ---- Files -----------------------------------------------------------------

bool makeDirectories(const std::string& path) {
    // The error_code overloads report failure without throwing. What create_directories returns is
    // not used, because it is false for a folder that already existed; is_directory gives the
    // answer for both cases.
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that is empty or did not open inserts no characters; that only sets failbit on
    // content, and str() still gives an empty string.
    content << in.rdbuf();
    return content.str();
}

// ---- Starting and ending ---------------------------------------------------

namespace {

// Pointers to argv/envp arrays for exec, built before fork so that the child
// only calls async-signal-safe functions.
std::vector<char*> cStrings(std::vector<std::string>& strings) {
    // The pointers lead into the strings' own buffers, so strings must stay alive and unchanged
    // until exec has used them. Two words, "ls" and "-l", give three pointers, the last one null,
    // which is how exec finds the end of the array.
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    std::transform(strings.begin(), strings.end(), std::back_inserter(pointers),
                   [](std::string& s) { return s.data(); });
    pointers.push_back(nullptr);
    return pointers;
}

// In the child, between fork and exec: only async-signal-safe calls. A failed
// step or exec writes its errno to reportFd and ends the child.
[[noreturn]] void becomeChild(const ChildSetup& setup, pid_t parent, char* const argv[],
                              char* const envp[], int reportFd) {
    if (setup.endsWithCaller) {
        // Set here and not before fork, since a forked child starts without its parent's death
        // signal; the setting then lasts through exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The caller may have ended before the request was made.
        if (getppid() != parent) _exit(127);
    }
    // The child needs it past exec, where O_CLOEXEC would close it.
    if (setup.inherited >= 0) fcntl(setup.inherited, F_SETFD, 0);
    // The copies dup2 makes do not carry O_CLOEXEC, so they stay open in the new program while the
    // descriptors they came from close at exec.
    if (setup.in >= 0) dup2(setup.in, STDIN_FILENO);
    if (setup.out >= 0) dup2(setup.out, STDOUT_FILENO);
    if (setup.err >= 0) dup2(setup.err, STDERR_FILENO);
    // Returns only on failure. The PATH searched is the calling process's own, so a PATH replaced
    // in envp does not change where argv[0] is found.
    execvpe(argv[0], argv, envp);
    // Saved at once, because write may set errno itself.
    const int error = errno;
    ssize_t ignored = write(reportFd, &error, sizeof error);
    (void)ignored;
    // _exit and not exit: the child holds copies of the parent's stdio buffers and exit handlers,
    // which exit would flush and run a second time.
    _exit(127);
}

// Reads the errno a failed exec reported; 0 when the exec succeeded, which
// closed the pipe's write end (O_CLOEXEC).
int readExecFailure(int reportFd) {
    int error = 0;
    ssize_t n;
    do {
        // Blocks until the child execs, exits or reports. It can see the end of the pipe only if
        // the caller has closed its own write end first.
        n = read(reportFd, &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    close(reportFd);
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

}  // namespace

std::vector<std::string> environmentWith(const std::vector<std::string>& replacements) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        // The name keeps its '=', so that only whole names match: "DISPLAY=:0" gives "DISPLAY=",
        // which a replacement "DISPLAY=:7" starts with and "DISPLAY_X=1" does not.
        const std::string name = setting.substr(0, setting.find('=') + 1);
        if (std::none_of(replacements.begin(), replacements.end(), [&](const std::string& r) {
                return r.compare(0, name.size(), name) == 0;
            }))
            environment.push_back(setting);
    }
    // Appended whether or not the caller had the name, so replacements can also add new variables.
    environment.insert(environment.end(), replacements.begin(), replacements.end());
    return environment;
}

pid_t startChild(const std::vector<std::string>& command,
                 const std::vector<std::string>& environment, const ChildSetup& setup,
                 std::string& error) {
    std::vector<std::string> words = command;  // cStrings needs them writable
    std::vector<std::string> settings = environment;
    std::vector<char*> argv = cStrings(words);
    std::vector<char*> envp = cStrings(settings);
    int report[2];
    // pipe2 sets O_CLOEXEC as it makes the pipe. A child forked by another thread in between would
    // otherwise carry the write end past its exec and keep readExecFailure waiting.
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return -1;
    }
    // Taken before fork: once the caller has ended, getppid in the child names whichever process
    // adopted it, and becomeChild compares the two.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) becomeChild(setup, parent, argv.data(), envp.data(), report[1]);
    // Must come before readExecFailure, whose read would never reach the end of the pipe while
    // this process still held a write end.
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        error = std::string("cannot fork: ") + std::strerror(errno);
        return -1;
    }
    if (const int execError = readExecFailure(report[0])) {
        // The child has reported and is exiting; this reaps it, since the caller gets no PID to do
        // it with.
        waitpid(pid, nullptr, 0);
        error = "cannot run " + words[0] + ": " + std::strerror(execError);
        return -1;
    }
    return pid;
}

bool startCommand(Process& process, const std::vector<std::string>& command,
                  const std::string& displayName, const std::string& outputPrefix,
                  std::string& error, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> replaced = extraEnvironment;
    replaced.push_back("DISPLAY=" + displayName);

    // Forgets an earlier run, its PID included, so a process passed in again must have been ended
    // before.
    process = Process{};
    process.stdoutPath = outputPrefix + ".stdout";
    process.stderrPath = outputPrefix + ".stderr";
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    ChildSetup setup;
    setup.out = open(process.stdoutPath.c_str(), flags, 0644);
    setup.err = open(process.stderrPath.c_str(), flags, 0644);
    setup.in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const bool opened = setup.out >= 0 && setup.err >= 0 && setup.in >= 0;
    if (!opened) {
        error = "cannot open the program's output files " + outputPrefix +
                ".*: " + std::strerror(errno);
    }
    const pid_t pid = opened ? startChild(command, environmentWith(replaced), setup, error) : -1;
    // Runs on success and on failure alike: a started child has its own copies, and after a
    // partial failure just the descriptors that did open are closed.
    for (const int fd : {setup.in, setup.out, setup.err}) {
        if (fd >= 0) close(fd);
    }
    if (pid < 0) return false;
    process.pid = pid;
    return true;
}

bool isRunning(Process& process) {
    // A reaped PID may be given to another process, so it is not asked about again. A PID of 0 or
    // -1 would make waitpid wait for other children.
    if (process.ended || process.pid <= 0) return false;
    int status = 0;
    // With WNOHANG, waitpid gives 0 at once while the child runs, and its PID once it has ended
    // and is reaped.
    if (waitpid(process.pid, &status, WNOHANG) == process.pid) {
        process.ended = true;
        process.status = status;
        return false;
    }
    return true;
}

bool waitForExit(Process& process, Milliseconds bound) {
    // The condition does the reaping: the isRunning call that finds the process ended also fills
    // in process.status.
    return waitUntil([&] { return !isRunning(process); }, bound);
}

void killProcess(Process& process) {
    if (!isRunning(process)) return;
    // Should the process end just after the check, it stays a zombie until the waitpid below, so
    // its PID cannot yet belong to another process.
    kill(process.pid, SIGKILL);
    int status = 0;
    waitpid(process.pid, &status, 0);
    process.ended = true;
    process.status = status;
}

// Takes the raw wait status, not an exit code: on Linux, 768 is an exit with status 3, and 11 is
// death by signal 11.
std::string describeStatus(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    }
    return "stopped with wait status " + std::to_string(status);
}

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // In "VmRSS:   5120 kB" the 6 skips the label, strtol skips the blanks and stops before
        // "kB", giving 5120. A zombie has no such line, so it gives -1.
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// ---- The program under test ------------------------------------------------

std::string programPath() {
    const char* program = std::getenv("GLSKETCH_E2E_PROGRAM");
    return program != nullptr && *program != '\0' ? program : GLSKETCH_EXE;
}

std::vector<std::string> programCommand(const std::string& executable,
                                        const std::vector<std::string>& arguments) {
    std::vector<std::string> command;
    // Splitting is on blanks alone, and quotes have no special meaning. With a wrapper its first
    // word becomes the one looked up in PATH; unset or blank, the executable comes first.
    if (const char* wrapper = std::getenv("GLSKETCH_E2E_WRAPPER")) {
        std::istringstream words(wrapper);
        std::string word;
        while (words >> word)
            command.push_back(word);
    }
    command.push_back(executable);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

bool launchProgram(Process& process, const std::string& executable,
                   const std::vector<std::string>& arguments, const std::string& displayName,
                   const std::string& outputPrefix, std::string& error) {
    return startCommand(process, programCommand(executable, arguments), displayName, outputPrefix,
                        error);
}

}  // namespace xdriver

namespace e2e {

// ---- Running to the end ----------------------------------------------------

bool runToEnd(const std::vector<std::string>& command, const std::string& display,
              const std::string& outputPrefix, const std::vector<std::string>& environment,
              std::string& error) {
    xdriver::Process process;
    if (!xdriver::startCommand(process, command, display, outputPrefix, error, environment))
        return false;
    if (!xdriver::waitForExit(process)) {
        // process is local to this function, so a command past its bound has to be ended here,
        // before its PID is lost.
        xdriver::killProcess(process);
        error = command[0] + " did not finish";
        return false;
    }
    // The raw wait status is 0 just for an exit with status 0, so this catches death by a signal
    // as well.
    if (process.status != 0) {
        error = command[0] + " " + xdriver::describeStatus(process.status) + ": " +
                xdriver::readFile(process.stderrPath);
        return false;
    }
    return true;
}

// ---- PATH ------------------------------------------------------------------

std::string pathOf(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    // With PATH "/usr/bin:/bin" and program "dbus", "/usr/bin/dbus" is tried before "/bin/dbus";
    // the first one that may be executed wins.
    while (std::getline(folders, folder, ':')) {
        folder += '/';
        folder += program;
        if (access(folder.c_str(), X_OK) == 0) return folder;
    }
    return "";
}

// ---- Process sessions ------------------------------------------------------

std::vector<pid_t> processSessionMembers(pid_t sessionId) {
    std::vector<pid_t> members;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", failed)) {
        const std::string name = entry.path().filename().string();
        char* end = nullptr;
        const long pid = std::strtol(name.c_str(), &end, 10);
        // Entries such as "self" stop strtol before the end of the name and are passed over. For a
        // process that ended since the listing, getsid gives -1. Zombies can still be listed, so
        // callers check with processEnded.
        if (*end == '\0' && pid > 0 && getsid(static_cast<pid_t>(pid)) == sessionId)
            members.push_back(static_cast<pid_t>(pid));
    }
    return members;
}

bool processEnded(pid_t pid) {
    // A process that ends between the open and the read fails the read with
    // ESRCH; getline takes that as the end of the file (an empty text: gone),
    // where reading the buffer directly would throw.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The state follows the command name, which may itself contain blanks and parentheses, hence
    // the last ')'. In "42 (Xwayland) Z 1" it is at 12, and the state at 14.
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z';
}

namespace {

// Lists the session anew on each call, so members started between two polls are seen too; an empty
// session counts as ended.
bool allEnded(pid_t sessionId) {
    const std::vector<pid_t> left = processSessionMembers(sessionId);
    return std::all_of(left.begin(), left.end(), processEnded);
}

}  // namespace

// Goes in stages: the leader first, then the remaining members by SIGTERM, then by SIGKILL, with a
// wait before each harsher step. A leader that has already ended still has its session cleared.
void endProcessSession(xdriver::Process& leader) {
    if (leader.pid <= 0) return;
    const pid_t sessionId = leader.pid;
    if (xdriver::isRunning(leader)) {
        kill(leader.pid, SIGTERM);
        if (!xdriver::waitForExit(leader)) xdriver::killProcess(leader);
    }
    // What the leader started is no child of ours but stays in its session;
    // most of it goes with the leader.
    if (!xdriver::waitUntil([&] { return allEnded(sessionId); }, xdriver::Milliseconds{3000})) {
        // Listed again for each round of signals, as members may have come or gone during the
        // wait.
        for (const pid_t pid : processSessionMembers(sessionId))
            kill(pid, SIGTERM);
        if (!xdriver::waitUntil([&] { return allEnded(sessionId); })) {
            for (const pid_t pid : processSessionMembers(sessionId))
                kill(pid, SIGKILL);
        }
    }
    // The PID is -1 again, so a second call returns at the top and signals nothing.
    leader = xdriver::Process{};
}

}  // namespace e2e
