#include "PrintForwarding.h"

// The Windows side: no exec, so ramulet-print.exe is started with the same
// command line and this process ends with its status.

#include "ErrorText.h"
#include "WindowsError.h"
#include "WindowsText.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The folder this executable lives in, with a trailing "\".
std::wstring ownFolder()
{
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    path.resize(length);
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The command line after the program's own name, exactly as it was typed,
// so that every argument reaches ramulet-print quoted as it came. The name
// ends at the closing quote when it starts with one, else at the first
// blank (the rule CommandLineToArgvW applies to the name).
std::wstring argumentsAfterProgramName()
{
    const wchar_t* line = ::GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"')
            ++line;
        if (*line == L'"')
            ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    return line;
}

bool usable(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

void useParentConsole()
{
    const bool redirected = usable(::GetStdHandle(STD_OUTPUT_HANDLE)) && usable(::GetStdHandle(STD_ERROR_HANDLE));
    if (redirected || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // The C runtime's streams were set up without a console; point the ones
    // that have nowhere to go at the one just attached.
    if (!usable(::GetStdHandle(STD_OUTPUT_HANDLE)))
        (void)std::freopen("CONOUT$", "w", stdout);
    if (!usable(::GetStdHandle(STD_ERROR_HANDLE)))
        (void)std::freopen("CONOUT$", "w", stderr);
}

void forwardToPrintCommandIfAsked(int argc, char* argv[])
{
    if (!asksForPrintCommand(argc, argv))
        return;
    useParentConsole();
    const std::wstring program = ownFolder() + L"ramulet-print.exe";
    std::wstring commandLine = L"\"" + program + L"\"" + argumentsAfterProgramName();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // No console of our own to pass on (started from Explorer): ramulet-print
    // gets none either rather than a window flashing up.
    const DWORD flags = ::GetConsoleWindow() ? 0 : CREATE_NO_WINDOW;
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                          nullptr, &startup, &process)) {
        const int error = platform::errnoFromWindowsError(::GetLastError());
        std::fprintf(stderr, "ramulet: %s を起動できません: %s\n", platform::narrowed(program).c_str(),
                     platform::errorText(error).c_str());
        std::fflush(stderr);
        ::ExitProcess(2);
    }
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hProcess);
    std::fflush(stdout);
    std::fflush(stderr);
    ::ExitProcess(status);
}
