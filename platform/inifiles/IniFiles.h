#pragma once
// Settings files of the private-profile kind: every read parses the file anew, every write goes
// straight to disk, changing one key and leaving every other line as it stands.

#include <string>
#include <string_view>

#include "Exceptions.h"

QUORVA_DECLARE_EXCEPTION(EIniFileException, Exception)

class TIniFile {
  public:
    // Binds to the path; touches no file.
    explicit TIniFile(std::string FileName);
    // Calls UpdateFile().
    ~TIniFile();

    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return FileName_; }

    // The key's value, blanks around it removed and one pair of matching quotes taken off, cut to
    // at most 2047 UTF-16 units; Default when the file, section or key is missing.
    std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const;
    // Default for a missing or empty value, for one that is not a decimal number in the user's locale,
    // and for one beyond the range of a double.
    double ReadFloat(std::string_view Section, std::string_view Name, double Default) const;

    // Sets one key and rewrites the file at once; raises EIniFileException "Unable to write to %s".
    void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);
    // WriteString of FloatToStr(Value).
    void WriteFloat(std::string_view Section, std::string_view Name, double Value);

    // Every write is already on disk; kept for callers that flush.
    void UpdateFile();

  private:
    std::string FileName_;
};

// Everything from the last "." of the file name onward replaced by Extension; a name without "."
// gets Extension appended; the folder stays.
std::string ChangeFileExt(std::string_view FileName, std::string_view Extension);
