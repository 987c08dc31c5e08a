#pragma once
// The text of a settings file as lines, read and edited the way the private-profile functions do.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TProfileDocument {
  public:
    // UTF-8 text, with or without a byte-order mark; LF or CR LF line ends.
    explicit TProfileDocument(std::string_view fileBytes);

    // The value of the first matching key in the first matching section (names compared without
    // regard to ASCII case), blanks around it removed and one pair of matching quotes taken off.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    // Replaces the value of that key in its line, or adds the key at the end of its section, or the
    // section at the end of the text. A line break in value ends the value.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // The lines as read, changed lines in place, byte-order mark kept.
    std::string Text() const;

  private:
    struct Line {
        std::string text;
        std::string end; // "\n", "\r\n", or "" for a last line without a break
    };
    enum class Kind { Other, Blank, Comment, Section, Key };

    static Kind Classify(std::string_view text);
    // The section header's name, or the key line's name, blanks around it removed.
    static std::string_view NameOf(std::string_view text, Kind kind);

    // Index of the section's header line, or lines_.size().
    std::size_t FindSection(std::string_view section) const;
    // Index past the section's last line: the next header or the end.
    std::size_t SectionEnd(std::size_t header) const;
    std::size_t FindKey(std::size_t header, std::string_view key) const;
    void Insert(std::size_t index, std::string text);

    bool hasBom_ = false;
    std::string newLine_ = "\n"; // what added lines end with: the file's first line break
    std::vector<Line> lines_;
};
