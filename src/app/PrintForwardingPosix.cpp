/*
 * Replaces the process with the ramulet-print beside this executable, passing argv on unchanged;
 * control returns to the caller only when argv asks for no printing.
 */
#include "PrintForwarding.h"

// The POSIX side: the process becomes ramulet-print.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// The folder this executable lives in, with a trailing "/".
std::string ownFolder(const char* argv0)
{
    std::string path(4096, '\0');
    // readlink adds no terminator, so its returned length sets the string's size.
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length > 0)
        path.resize(std::size_t(length));
    else
        path = argv0 ? argv0 : "";
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace

void forwardToPrintCommandIfAsked(int argc, char* argv[])
{
    if (!asksForPrintCommand(argc, argv))
        return;
    const std::string program = ownFolder(argv[0]) + "ramulet-print";
    ::execv(program.c_str(), argv);
    // execv returns only on failure; errno is saved before another call can change it.
    const int error = errno;
    std::fprintf(stderr, "ramulet: %s を起動できません: %s\n", program.c_str(), std::strerror(error));
    std::fflush(stderr);
    ::_exit(2);
}

void useParentConsole() {}
