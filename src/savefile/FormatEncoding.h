#pragma once
// The bytes each listing format is written to a file in, for every door that
// writes one (ramulet-print -o, the window's export): chosen here, beside the
// format, once. Header only: the doors that include it link the engine as
// well as the save core, and the save core itself knows no formats.

#include "ListingWriter.h"
#include "SavedFile.h"

namespace savefile {

// A spreadsheet takes a CSV file for UTF-8 only with a BOM; the others are
// UTF-8 as they are. The lines in the saved format ("保存"'s form) are the
// command line's own choice (--format=saved, or -o without a format).
constexpr FileEncoding encodingOf(listing::ListingFormat format)
{
    return format == listing::ListingFormat::Csv ? FileEncoding::Utf8WithBom : FileEncoding::Utf8;
}

} // namespace savefile
