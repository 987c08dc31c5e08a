#include "IniFiles.h"

std::string ChangeFileExt(std::string_view FileName, std::string_view Extension) {
    // Only a dot inside the last path component starts an extension.
    const std::size_t dot = FileName.find_last_of("./");
    const std::size_t stemLength =
        dot != std::string_view::npos && FileName[dot] == '.' ? dot : FileName.size();
    std::string result(FileName.substr(0, stemLength));
    result += Extension;
    return result;
}
