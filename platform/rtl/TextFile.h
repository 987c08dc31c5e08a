#pragma once
// TStrings.SaveToFile: a text written to a file in the user's character set.

#include <functional>
#include <string>
#include <string_view>

// The character set of the user's locale (nl_langinfo(CODESET)), e.g. "UTF-8".
std::string LocaleCharset();

// Writes the UTF-8 text to fileName (relative to the current directory unless absolute; no folder is
// created), converted to `charset` by iconv. A character that the set cannot hold becomes its best fit,
// one character for one ("é" as "e"; one fixed table, whatever the locale), else "?". A UTF-8 file begins
// with the BOM EF BB BF; the text is written as given, through a fixed buffer: no copy of it is made.
// A file of that name is replaced only once the whole text is written and flushed, keeping its permission
// bits, so a failed save leaves it as it was and no temporary file behind; a link is written through, a
// device or pipe written in place (a FIFO that nobody reads fails at once as a file that cannot be created;
// one whose reader leaves, or takes nothing for StalledWriteLimitMs, as a file that cannot be written).
// A read-only file (see ReadOnlyFileError) is not replaced.
// Raises EFCreateError naming the full path and the system's reason when the file cannot be created,
// EWriteError "Stream write error" when it cannot be written to the end.
void SaveTextToFile(const std::string& fileName, std::string_view utf8Text, const std::string& charset);
void SaveTextToFile(const std::string& fileName, std::string_view utf8Text);

// A text handed over piece by piece, in order, each piece whole characters: the function calls `take`
// with every piece and returns false as soon as take does (true when all were taken).
using TextPieces = std::function<bool(const std::function<bool(std::string_view piece)>& take)>;
// As above, for a text that is not held in one piece (a log's lines).
void SaveTextToFile(const std::string& fileName, const TextPieces& utf8Text, const std::string& charset);
void SaveTextToFile(const std::string& fileName, const TextPieces& utf8Text);
