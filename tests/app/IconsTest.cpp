// The application icon's images: one per size, 8 bits per channel with alpha (32 bits per pixel).

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

TEST(ApplicationIcon, EverySizeIsARgbaImageOf32BitsPerPixel) {
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string path = std::string(QUORVA_ICON_DIR) + "/quorva-" + std::to_string(size) + ".png";
        SCOPED_TRACE(path);
        std::ifstream file(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_GE(bytes.size(), 33u);
        // Signature, then the IHDR chunk: width, height, bit depth, colour type.
        ASSERT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
        ASSERT_EQ(bytes.substr(12, 4), "IHDR");
        EXPECT_EQ(BigEndian32(bytes, 16), static_cast<std::uint32_t>(size));
        EXPECT_EQ(BigEndian32(bytes, 20), static_cast<std::uint32_t>(size));
        EXPECT_EQ(static_cast<int>(bytes[24]), 8) << "bits per channel";
        EXPECT_EQ(static_cast<int>(bytes[25]), 6) << "colour type RGBA";
    }
}

} // namespace
