#pragma once
// Whole-file reads and all-or-nothing replacement of a settings file.

#include <optional>
#include <string>
#include <string_view>

// The file's bytes; nullopt when they cannot be read or the path names no regular file (a FIFO, a device,
// a folder), without waiting. `missing` is set when nothing exists at the path (or a folder on the way is
// missing), as opposed to something that exists but cannot be read.
std::optional<std::string> ReadFileBytes(const std::string& path, bool& missing);

// Writes bytes to a new file in the same folder, flushes it to disk and renames it over the path, so
// that a reader sees either the old file or the new one. The old file's permission bits carry over; a
// symbolic link is followed and its target replaced (or created). A read-only file (ReadOnlyFileError) is
// never replaced. False on any failure, with the old file unchanged and no temporary file left.
bool ReplaceFileBytes(const std::string& path, std::string_view bytes);
