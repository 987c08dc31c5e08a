/*
 * Builds seeded random texts for the fuzz tests from a splitmix64 stream: NumberText feeds
 * FieldText, RowText joins fields into rows, and BodyText joins rows into answer bodies, while
 * IniName and IniValue feed IniText for settings files. Every choice draws from the one FuzzRandom
 * passed in, so the order of the draws fixes the output, and reordering any call changes every
 * text a seed gives after it. The private helpers add digits, signs, blanks, line breaks and
 * single-character edits, and the weights favour near-valid input over junk.
 */
#include "Generators.h"

#include <string_view>

namespace {

using namespace std::literals;

// The length is uniform from minLength to maxLength inclusive, so (1, 11) gives 1 to 11 digits;
// maxLength must be at least minLength.
std::string Digits(FuzzRandom& random, std::size_t minLength, std::size_t maxLength) {
    std::string digits;
    const std::size_t length = minLength + random.Below(maxLength - minLength + 1);
    for (std::size_t i = 0; i < length; ++i)
        digits += static_cast<char>('0' + random.Below(10));
    return digits;
}

std::string Sign(FuzzRandom& random) {
    // Three of the five entries are empty, so 60% of numbers are unsigned and 20% each take "-" or
    // "+".
    static const char* const signs[] = {"", "", "", "-", "+"};
    return random.Pick(signs);
}

// Every character that the row and settings readers treat specially, NUL included.
constexpr std::string_view kSpecials = "0123456789+-.eE,;=[]\"' \t\r\n\x01\x1f\x7f\xC3\xA9\0"sv;

// One byte in four is any of the 256 values; the rest come from kSpecials.
char SpecialOrAnyByte(FuzzRandom& random) {
    if (random.OneIn(4))
        return static_cast<char>(random.Below(256));
    return kSpecials[random.Below(kSpecials.size())];
}

// From 0 to maxLength bytes, so the result can be empty.
std::string Junk(FuzzRandom& random, std::size_t maxLength) {
    std::string junk;
    const std::size_t length = random.Below(maxLength + 1);
    for (std::size_t i = 0; i < length; ++i)
        junk += SpecialOrAnyByte(random);
    return junk;
}

// One random edit: insert, replace or delete a character.
void Corrupt(FuzzRandom& random, std::string& text) {
    // at may equal text.size(). An insert then appends, while a replace or delete does nothing, so
    // on an empty text only the insert changes anything.
    const std::size_t at = random.Below(text.size() + 1);
    switch (random.Below(3)) {
    case 0:
        text.insert(at, 1, SpecialOrAnyByte(random));
        break;
    case 1:
        if (at < text.size())
            text[at] = SpecialOrAnyByte(random);
        break;
    default:
        if (at < text.size())
            text.erase(at, 1);
        break;
    }
}

std::string Padding(FuzzRandom& random) {
    // The "\0"sv entry is a one-byte string holding a NUL. Three of the 13 entries are empty.
    static constexpr std::string_view pads[] = {"",     "",     "",     " ",  "  ", "\t",  " \t ",
                                                "\x01", "\x1f", "\v\f", "\r", "\n", "\0"sv};
    return std::string(random.Pick(pads));
}

std::string Recase(FuzzRandom& random, std::string name) {
    // Flipping bit 0x20 swaps an ASCII letter's case. Each letter flips with chance one in three,
    // and other bytes stay as they are.
    for (char& c : name)
        if (random.OneIn(3) && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            c = static_cast<char>(c ^ 0x20);
    return name;
}

std::string LineBreak(FuzzRandom& random) {
    // "\r\n" is listed twice, so it comes up a third of the time. The others include a lone "\r",
    // a reversed "\n\r" and a doubled break that makes an empty line.
    static const char* const breaks[] = {"\r\n", "\r\n", "\n", "\r", "\n\r", "\r\n\r\n"};
    return random.Pick(breaks);
}

} // namespace

std::uint64_t FuzzRandom::Next() {
    // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string NumberText(FuzzRandom& random) {
    static const char* const edges[] = {"2147483647",
                                        "2147483648",
                                        "-2147483648",
                                        "-2147483649",
                                        "4294967296",
                                        "0",
                                        "-0",
                                        "+0",
                                        "0000000000000000000000000001",
                                        "1e308",
                                        "1.7976931348623157e308",
                                        "1.8e308",
                                        "-1e309",
                                        "4.9e-324",
                                        "2e-324",
                                        "1e-400",
                                        "1e999999999999",
                                        "0e99999999999",
                                        ".5",
                                        ".",
                                        "5.",
                                        "-.e1",
                                        "1e",
                                        "1e+",
                                        "e5",
                                        "+-1",
                                        "1..2",
                                        "1.2.3",
                                        "0x1p3",
                                        "inf",
                                        "NAN",
                                        "1,5",
                                        "1 5",
                                        "١٢",
                                        "\xEF\xBC\x91"};
    std::string text;
    // Cases 2 and 3 share a branch, so decimals make up a third of the results and each other form
    // a sixth.
    switch (random.Below(6)) {
    case 0:
        // One integer in four gets three leading zeros. Up to 11 digits reaches past the 32-bit
        // range.
        text = Sign(random) + (random.OneIn(4) ? "000" : "") + Digits(random, 1, 11);
        break;
    case 1:
        text = random.Pick(edges);
        break;
    case 2:
    case 3:
        // Either digit run may be empty, so this can give ".", "-." or a bare sign. One text in
        // five leaves out the point, which can also join the two runs into one integer.
        text = Sign(random) + Digits(random, 0, 4) + (random.OneIn(5) ? "" : ".") + Digits(random, 0, 8);
        if (random.OneIn(3))
            text += std::string(random.OneIn(2) ? "e" : "E") + Sign(random) + Digits(random, 1, 4);
        break;
    case 4:
        // 100 to 5000 digits make long mantissas. The point may go at any place, including before
        // the sign or after the last digit.
        text = Sign(random) + Digits(random, 100, 5000);
        if (random.OneIn(2))
            text.insert(random.Below(text.size() + 1), ".");
        if (random.OneIn(2))
            text += "e-" + Digits(random, 1, 4);
        break;
    default:
        // Exponents of 3 to 25 digits reach far past the double range in both directions.
        text = Sign(random) + Digits(random, 1, 3) + "e" + Sign(random) + Digits(random, 3, 25);
        break;
    }
    // A quarter of all numbers, edge values included, get one random edit.
    if (random.OneIn(4))
        Corrupt(random, text);
    return text;
}

std::string FieldText(FuzzRandom& random) {
    if (random.OneIn(12))
        return Junk(random, 12);
    std::string field = NumberText(random);
    if (random.OneIn(6)) {
        // Inner quotes are doubled. One field in four leaves the closing quote off, and one in
        // four has up to 3 junk bytes added after it.
        std::string quoted = "\"";
        for (const char c : field) {
            quoted += c;
            if (c == '"')
                quoted += '"';
        }
        if (!random.OneIn(4))
            quoted += '"';
        if (random.OneIn(4))
            quoted += Junk(random, 3);
        field = quoted;
    }
    return Padding(random) + field + Padding(random);
}

std::string RowText(FuzzRandom& random) {
    // Four fields, the index and three values, come up four times in ten. A count of 0 gives an
    // empty row, and 5 or 7 give extra fields.
    static const std::size_t counts[] = {0, 1, 2, 3, 4, 4, 4, 4, 5, 7};
    const std::size_t count = random.Pick(counts);
    std::string row;
    for (std::size_t i = 0; i < count; ++i) {
        // The index field is mostly a plain integer, so that the fields after it are reached as well.
        if (i == 0 && random.OneIn(2))
            row += Padding(random) + Sign(random) + Digits(random, 1, 10) + Padding(random);
        else
            row += (i > 0 ? "," : "") + FieldText(random);
    }
    // A trailing comma adds an empty last field.
    if (random.OneIn(10))
        row += ",";
    return row;
}

std::string BodyText(FuzzRandom& random) {
    std::string body;
    // From 0 to 5 lines. With 0 the body is empty or a lone line break.
    const std::size_t lines = random.Below(6);
    for (std::size_t i = 0; i < lines; ++i) {
        if (i > 0)
            body += LineBreak(random);
        // One line in eight is the header, whose fields are not numbers.
        body += random.OneIn(8) ? "index,sensor_V,thermocouple_V,thermistor_Ohm"s : RowText(random);
    }
    if (random.OneIn(2))
        body += LineBreak(random);
    // The NUL may land anywhere, even in an otherwise empty body.
    if (random.OneIn(20))
        body.insert(random.Below(body.size() + 1), 1, '\0');
    return body;
}

std::string IniName(FuzzRandom& random) {
    static const char* const names[] = {"Sensor", "WebDAQ", "Serial", "Ax", "Bx", "Offset", "IP"};
    static const char* const odd[] = {"",       " Sensor", "IP ",  "Sen sor", "[Sensor]", "Sensor]",
                                      "a=b",    ";IP",     "\tAx", "Ax\r",    "I\nP",     "\xC3\xA9t\xC3\xA9",
                                      "\"IP\"", "x]y"};
    // Half the names are known ones in random case, a quarter are near-misses, and a quarter are
    // junk.
    switch (random.Below(4)) {
    case 0:
    case 1:
        return Recase(random, random.Pick(names));
    case 2:
        return random.Pick(odd);
    default:
        return Junk(random, 10);
    }
}

std::string IniValue(FuzzRandom& random) {
    static const char* const plain[] = {
        "http://127.0.0.1:8080", "Unknown",       "", "0", "-1,5", "2.5E-7", "a=b;c", "[x]",
        "Experiment 1",          "\xE2\x82\xAC 5"};
    // One character of 1 to 4 bytes, to land a multi-byte character on the read's length limit.
    static const char* const wide[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3", "\x80"};
    std::string value;
    switch (random.Below(6)) {
    case 0:
        value = random.Pick(plain);
        break;
    case 1:
        value = NumberText(random);
        break;
    case 2: {
        const std::string quote = random.OneIn(2) ? "\"" : "'";
        value = quote + random.Pick(plain) + (random.OneIn(4) ? "" : quote);
        break;
    }
    case 3: {
        // 2030 to 2069 bytes straddle the 2047-byte limit that CheckIniFile checks. The last unit
        // can pass the length by up to 3 bytes, and one unit in 50 is swapped for another entry of
        // wide.
        const std::size_t length = 2030 + random.Below(40);
        const std::string unit = random.Pick(wide);
        while (value.size() < length)
            value += random.OneIn(50) ? random.Pick(wide) : unit;
        break;
    }
    case 4:
        value = Junk(random, 20);
        break;
    default:
        // This puts a line break inside the value; CheckIniFile compares only the part before the
        // break.
        value = random.Pick(plain) + LineBreak(random) + random.Pick(plain);
        break;
    }
    return Padding(random) + value + Padding(random);
}

std::string IniText(FuzzRandom& random) {
    // One file in four starts with three prefix bytes before its first line.
    std::string text = random.OneIn(4) ? "\xEF\xBB\xBF" : "";
    const std::size_t lines = random.Below(14);
    for (std::size_t i = 0; i < lines; ++i) {
        // Of the eight choices, two make a section header, three a key line, one a comment, one a
        // blank-padding line and one junk.
        switch (random.Below(8)) {
        case 0:
        case 1:
            // One header in eight lacks its "]", and one in six has junk after it.
            text += Padding(random) + "[" + IniName(random) + (random.OneIn(8) ? "" : "]") +
                    (random.OneIn(6) ? Junk(random, 4) : "");
            break;
        case 2:
        case 3:
        case 4:
            text += Padding(random) + IniName(random) + (random.OneIn(3) ? " = " : "=") + IniValue(random);
            break;
        case 5:
            text += ";" + Junk(random, 10);
            break;
        case 6:
            text += Padding(random);
            break;
        default:
            text += Junk(random, 16);
            break;
        }
        // Lines are always separated, but the last one ends in a break only half the time, so a
        // file may end mid-line.
        if (i + 1 < lines || random.OneIn(2)) {
            static const char* const breaks[] = {"\n", "\r\n", "\r\n", "\r"};
            text += random.Pick(breaks);
        }
    }
    return text;
}
