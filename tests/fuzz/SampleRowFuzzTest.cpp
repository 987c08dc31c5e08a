/*
 * Fuzzes the sample-row parser in four ways: generated near-valid bodies over several seeds, raw
 * random bytes handed to the byte-level entry point, rows built from a known index and three known
 * values that must read back bit for bit, and one body of over ten megabytes. Every parse runs
 * inside NoFinding, and a test returns at the first call for which it gives false. Padding,
 * IndexText, ValueText, RandomDouble and Field build the known rows, and BodyText and RowText
 * supply the surrounding text.
 */
#include <bit>
#include <charconv>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "Generators.h"

namespace {

// Bounded so that the run takes seconds, and well under a minute with the sanitizers.
constexpr std::uint64_t kSeeds[] = {1, 2, 3};
constexpr int kBodiesPerSeed = 6000;
constexpr int kRawBodies = 10000;
constexpr int kKnownRows = 8000;

TEST(SampleRowFuzz, NearValidBodies) {
    for (const std::uint64_t seed : kSeeds) {
        FuzzRandom random(seed);
        for (int i = 0; i < kBodiesPerSeed; ++i) {
            const std::string body = BodyText(random);
            if (!NoFinding([&] { ParseSampleRowChecked(body); }, body, Where(seed, i)))
                return;
        }
    }
}

TEST(SampleRowFuzz, RawBytes) {
    FuzzRandom random(7);
    for (int i = 0; i < kRawBodies; ++i) {
        // Lengths run from 0 to 63, and each byte takes any of its 256 values, NUL included.
        std::string bytes(random.Below(64), '\0');
        for (char& c : bytes)
            c = static_cast<char>(random.Below(256));
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        if (!NoFinding([&] { FuzzSampleRow(data, bytes.size()); }, bytes, Where(7, i)))
            return;
    }
}

// Blanks and control characters that the field trimming removes, but no line break or NUL.
std::string Padding(FuzzRandom& random) {
    static const char* const pads[] = {"", "", " ", "\t", "  \t", "\x01", "\x1f\v\f"};
    return random.Pick(pads);
}

std::string IndexText(FuzzRandom& random, std::int32_t index) {
    // The magnitude is negated in 64 bits, so that the lowest int32, -2147483648, still gives
    // "2147483648".
    std::string digits = std::to_string(index < 0 ? -static_cast<std::int64_t>(index) : index);
    if (random.OneIn(4))
        digits.insert(0, random.Below(3) + 1, '0');
    // Zero may get a "-" to make "-0", and it must still read back as 0.
    const char* sign = index < 0 ? "-" : random.OneIn(4) ? "+" : index == 0 && random.OneIn(2) ? "-" : "";
    return sign + digits;
}

std::string ValueText(FuzzRandom& random, double value) {
    static const std::chars_format formats[] = {std::chars_format::general, std::chars_format::scientific,
                                                std::chars_format::fixed};
    // The fixed form of the smallest subnormal double runs past 300 characters, so the buffer
    // holds every format.
    char buffer[400];
    // Without a precision, to_chars writes the shortest text that reads back to the same double,
    // which lets the test compare bits.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, random.Pick(formats));
    std::string text(buffer, result.ptr);
    if (random.OneIn(3))
        for (char& c : text)
            if (c == 'e')
                c = 'E';
    return text;
}

double RandomDouble(FuzzRandom& random) {
    // Half the values come from raw bit patterns, with non-finite ones drawn again.
    if (random.OneIn(2)) {
        double value;
        do
            value = std::bit_cast<double>(random.Next());
        while (!std::isfinite(value));
        return value;
    }
    const double decimals[] = {1, 10, 1000, 1e6, 1e-3};
    // The other half are an integer in [-1000000, 1000000] over a scale: for example, 123456 /
    // 1000 gives 123.456, and dividing by 1e-3 reaches 1e9.
    return static_cast<double>(static_cast<std::int64_t>(random.Below(2000001)) - 1000000) /
           random.Pick(decimals);
}

std::string Field(FuzzRandom& random, const std::string& text) {
    if (random.OneIn(5))
        return "\"" + Padding(random) + text + Padding(random) + "\"";
    return Padding(random) + text + Padding(random);
}

TEST(SampleRowFuzz, RowsOfKnownFieldsReadBack) {
    FuzzRandom random(11);
    for (int i = 0; i < kKnownRows; ++i) {
        // Keeping the low 32 bits covers the whole int32 range, negatives included.
        const auto index = static_cast<std::int32_t>(static_cast<std::uint32_t>(random.Next()));
        const double values[3] = {RandomDouble(random), RandomDouble(random), RandomDouble(random)};
        std::string row = Field(random, IndexText(random, index));
        for (const double value : values)
            row += "," + Field(random, ValueText(random, value));
        for (std::size_t extra = random.Below(3); extra > 0; --extra)
            row += "," + RowText(random);

        std::string body = BodyText(random);
        std::erase_if(body, [](char c) { return c == '\0'; });
        // With no line break, the known row stays a single line, and it is the body's last line.
        std::erase_if(row, [](char c) { return c == '\0' || c == '\r' || c == '\n'; });
        static const char* const ends[] = {"", "\r\n", "\n", "\r"};
        // It follows the generated body with any of four endings or none, and the asserts below
        // expect the parser to return this last row.
        body += (body.empty() ? "" : "\r\n") + row + random.Pick(ends);

        SampleRowFields parsed;
        if (!NoFinding([&] { parsed = ParseSampleRowChecked(body); }, body, Where(11, i)))
            return;
        SCOPED_TRACE(Where(11, i) + " " + Printable(body));
        ASSERT_TRUE(parsed.hasRow);
        ASSERT_EQ(parsed.index, index);
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(parsed.values[k].has_value()) << "field " << k + 1;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(*parsed.values[k]),
                      std::bit_cast<std::uint64_t>(values[k]))
                << "field " << k + 1;
        }
    }
}

TEST(SampleRowFuzz, ATenMegabyteBody) {
    // Some 400,000 rows, then a last row whose fields are half a million characters long.
    constexpr std::size_t rowBytes = 9 * 1024 * 1024;
    std::string body;
    for (int index = 1; body.size() < rowBytes; ++index)
        body += std::to_string(index) + ",0.0123,0.00567,10000.5\r\n";
    const std::string digits(256 * 1024, '7');
    // The last row holds an index of 262144 sevens, then "0." and sevens, then sevens with an
    // exponent of minus that many sevens, then an open quote before sevens.
    body += digits + "," + "0." + digits + "," + digits + "e-" + digits + ",\"" + digits;
    ASSERT_GT(body.size(), 10u * 1000 * 1000);

    SampleRowFields parsed;
    ASSERT_TRUE(NoFinding([&] { parsed = ParseSampleRowChecked(body); }, body, "ten megabytes"));
    EXPECT_FALSE(parsed.index.has_value()); // out of range
    ASSERT_TRUE(parsed.values[0].has_value());
    EXPECT_NEAR(*parsed.values[0], 7.0 / 9.0, 1e-15);
    EXPECT_EQ(parsed.values[1], 0.0);           // underflows silently
    EXPECT_FALSE(parsed.values[2].has_value()); // overflows
}

} // namespace
