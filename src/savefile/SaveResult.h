#pragma once
// What a save reports: saved, a path the system cannot take (nothing is
// shown for it), or a failure with the message for the error report.

#include <string>

namespace savefile {

enum class SaveStatus {
    Saved,
    // The path is longer than the system accepts; nothing was written and
    // the caller shows nothing.
    PathTooLong,
    // SaveResult::message holds the text for the error report (UTF-8,
    // without the report's final "."). An atomic save changed nothing on
    // disk; an in-place one that failed after its checks may have.
    Failed,
};

struct SaveResult {
    SaveStatus status = SaveStatus::Saved;
    std::string message;
};

// The reason given when the chosen path is a FIFO, socket or device.
inline constexpr const char* kNotAnOrdinaryFile = "通常のファイルではありません";

// "ファイル "PATH" を作成できません。DESCRIPTION", PATH made absolute.
SaveResult creationFailure(const std::string& path, const std::string& description);
// "PATH に書き込めません: DESCRIPTION" (no ": " when empty), PATH made
// absolute.
SaveResult writeFailure(const std::string& path, const std::string& description);
// The spool of an in-place save could not be made or written in the
// temporary folder: "一時フォルダー "FOLDER" に書き込めません: DESCRIPTION",
// or, when the folder named by the environment variable (TMPDIR) does not
// exist, "TMPDIR のフォルダー "FOLDER" がありません".
SaveResult spoolFailure(const std::string& folder, const std::string& variable, int error);

} // namespace savefile
