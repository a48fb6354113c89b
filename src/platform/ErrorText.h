#pragma once
// Descriptions of system errors as the program's messages show them. The
// window is Japanese, so they are Japanese whatever the process's locale.

#include <string>
#include <string_view>

namespace platform {

// The Japanese description (UTF-8, no final ".") of an errno value, for the
// errors the program can meet; any other error gets the system's own text.
// Empty for 0.
std::string errorText(int error);

// A description as a message shows it: trailing characters at or below
// U+0020 and trailing "." removed (UTF-8 in, UTF-8 out; the ideographic
// full stop "。" stays).
std::string trimmedErrorDescription(std::string_view description);

} // namespace platform
