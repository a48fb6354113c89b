// ramulet-print: the listing of a folder from a shell, without a window.

#include "PrintCommand.h"
#include "StandardDescriptors.h"

#include <clocale>
#include <string>
#include <vector>

#ifdef _WIN32
#include "WindowsText.h"

#include <windows.h>

#include <shellapi.h>
#endif

int main(int argc, char* argv[])
{
    // Before anything opens a file: a closed standard error must not turn
    // the output file into the place messages go.
    platform::openClosedStandardDescriptors();
    std::setlocale(LC_ALL, "");
#ifdef _WIN32
    // argv is in the ANSI code page, which cannot hold every name: the
    // arguments again from the wide command line, as UTF-8.
    (void)argc, (void)argv;
    std::vector<std::string> args;
    int count = 0;
    if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            args.push_back(platform::narrowed(wide[i]));
        ::LocalFree(wide);
    }
#else
    std::vector<std::string> args(argv + 1, argv + argc);
#endif
    return cli::runPrint(args);
}
