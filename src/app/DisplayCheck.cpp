#include "DisplayCheck.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>


namespace {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
constexpr bool kDisplayFromEnvironment = true;
#else
constexpr bool kDisplayFromEnvironment = false;
#endif

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

void sayDisplayNeeded(const std::string& why)
{
    const std::string text = "ramulet: ウィンドウを開くにはディスプレイが必要です（" + why
        + "）。一覧だけなら ramulet --print FOLDER か ramulet-print FOLDER を使ってください\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// The platform Qt will load, as it reads it: "-platform NAME" on the command
// line, else $QT_QPA_PLATFORM; empty for the system's default.
std::string platformAsked(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return argv[i + 1];
    }
    const char* fromEnvironment = std::getenv("QT_QPA_PLATFORM");
    return fromEnvironment ? fromEnvironment : "";
}

QtMessageHandler previousHandler = nullptr;

void onMessageWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (previousHandler)
            previousHandler(type, context, message);
        return;
    }
    // The only fatal message the application object gives while it is made
    // is that its platform plugin could not start: the display is not there.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        display = std::getenv("WAYLAND_DISPLAY");
    sayDisplayNeeded(display && *display ? std::string("ディスプレイ ") + display + " に接続できません"
                                         : std::string("ディスプレイに接続できません"));
    std::_Exit(2);
}

} // namespace

std::optional<int> refuseWithoutDisplay(int argc, char* argv[])
{
    if (!kDisplayFromEnvironment)
        return std::nullopt;
    const bool x11 = isSet("DISPLAY");
    const bool wayland = isSet("WAYLAND_DISPLAY");
    const std::string platforms = platformAsked(argc, argv);
    if (platforms.empty()) {
        if (x11 || wayland)
            return std::nullopt;
        sayDisplayNeeded("DISPLAY が設定されていません");
        return 2;
    }
    // A list ("wayland;xcb") is tried in its order; any one that can start
    // will do. A name may carry options after ":".
    bool waylandOnly = true;
    for (std::size_t start = 0; start <= platforms.size();) {
        std::size_t end = platforms.find(';', start);
        if (end == std::string::npos)
            end = platforms.size();
        std::string_view name = std::string_view(platforms).substr(start, end - start);
        name = name.substr(0, name.find(':'));
        start = end + 1;
        if (name.empty())
            continue;
        if (name == "xcb") {
            waylandOnly = false;
            if (x11)
                return std::nullopt;
        } else if (name.substr(0, 7) == "wayland") {
            if (wayland)
                return std::nullopt;
        } else {
            return std::nullopt; // offscreen, minimal, vnc, eglfs...: Qt's to judge
        }
    }
    sayDisplayNeeded(waylandOnly ? "WAYLAND_DISPLAY が設定されていません" : "DISPLAY が設定されていません");
    return 2;
}

DisplayFailureGuard::DisplayFailureGuard()
{
    previousHandler = qInstallMessageHandler(onMessageWhileStarting);
}

DisplayFailureGuard::~DisplayFailureGuard()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}
