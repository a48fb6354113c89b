// ramulet-print: the listing of a folder from a shell, without a window.

#include "PrintCommand.h"

#include <clocale>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    std::setlocale(LC_ALL, "");
    std::vector<std::string> args(argv + 1, argv + argc);
    return cli::runPrint(args);
}
