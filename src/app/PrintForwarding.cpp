#include "PrintForwarding.h"

#include <string_view>

bool asksForPrintCommand(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            return false; // what follows is a folder, whatever its name
        if (arg == "--print" || arg == "--output" || arg.rfind("--output=", 0) == 0 || arg.rfind("-o", 0) == 0)
            return true;
    }
    return false;
}
