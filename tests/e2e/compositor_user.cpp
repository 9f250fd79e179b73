/*
 * Settles which user a compositor runs as and prepares a folder for it. Whether the caller is
 * effectively root decides the command prefix, the parent folder and whether ownership changes at
 * all. The folder is made and filled under the caller's id and handed over last. Failures to make
 * or hand over come back as false with a message.
 */
#include "compositor_user.h"

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace e2e {
namespace {

// nobody, as any unprivileged user would serve; Debian gives it these ids.
constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;

}  // namespace

bool compositorIsAnotherUser() {
    return geteuid() == 0;
}

std::vector<std::string> asCompositorUser() {
    if (!compositorIsAnotherUser()) return {};
    // Changing the ids alone would leave the caller's supplementary groups in place, hence
    // --clear-groups.
    return {"setpriv", "--reuid=" + std::to_string(NOBODY), "--regid=" + std::to_string(NOGROUP),
            "--clear-groups"};
}

std::string callerName() {
    passwd entry{};
    passwd* found = nullptr;
    char text[4096];
    // A missing entry is not an error to getpwuid_r: it returns 0 and leaves found null, so both
    // are tested, and the number stands in for the name.
    if (getpwuid_r(geteuid(), &entry, text, sizeof text, &found) != 0 || found == nullptr)
        return std::to_string(geteuid());
    return found->pw_name;
}

bool makeCompositorFolder(const std::string& prefix, std::string& folder, std::string& error) {
    std::error_code failed;
    const std::filesystem::path parent = compositorIsAnotherUser()
                                             ? std::filesystem::path("/tmp")
                                             : std::filesystem::temp_directory_path(failed);
    if (failed) {
        error = "no temporary folder: " + failed.message();
        return false;
    }
    folder = (parent / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's inside the string itself, so folder then holds the real name.
    if (mkdtemp(folder.data()) == nullptr) {
        error = "cannot make a folder in " + parent.string() + ": " + std::strerror(errno);
        folder.clear();
        return false;
    }
    return true;
}

bool handOverFolder(const std::string& folder, std::string& error) {
    if (!compositorIsAnotherUser()) return true;
    const auto refused = [](const std::filesystem::path& path) {
        // lchown changes a symbolic link itself, never the file it points to.
        return lchown(path.c_str(), NOBODY, NOGROUP) != 0;
    };
    std::error_code failed;
    const std::filesystem::recursive_directory_iterator entries(folder, failed);
    // The iterator does not yield the folder itself, so that follows separately. The first refusal
    // ends the search, and errno tells its reason.
    if (!failed && (std::any_of(begin(entries), end(entries),
                                [&](const auto& entry) { return refused(entry.path()); }) ||
                    refused(folder)))
        failed.assign(errno, std::generic_category());
    if (failed) {
        error = "cannot hand " + folder + " to the user nobody: " + failed.message();
        return false;
    }
    return true;
}

}  // namespace e2e
