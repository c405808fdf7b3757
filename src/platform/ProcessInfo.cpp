/*
 * Finds the user's home folder, falling back from HOME to the password database and then to "/",
 * and reads the executable's path from the /proc/self/exe link.
 */
#include "platform/ProcessInfo.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace orlavo::ProcessInfo {

std::filesystem::path home() {
    if (const char* value = std::getenv("HOME"); value && *value) {
        return value;
    }
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/";
}

std::string executablePath() {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // On failure the result is an empty string.
    if (length <= 0) {
        return {};
    }
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

} // namespace orlavo::ProcessInfo
