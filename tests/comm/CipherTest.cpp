// The cipher core alone: block transform, key step, known answers that freeze every constant,
// and the limits of the text and binary forms.
#include "Cipher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace qz::cipher;

namespace {

// The high half of a byte comes first, so 0x4F becomes "4F". The digits are upper case because the
// binary vectors are compared as plain strings.
std::string toHex(const std::vector<unsigned char>& bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 0x0F];
    }
    return hex;
}

// Every position gets its own value as long as count stays within 256, so a byte that moved or
// changed is noticed; the tests here ask for at most 24.
std::vector<unsigned char> countingBytes(int count)
{
    std::vector<unsigned char> bytes(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        bytes[std::size_t(i)] = static_cast<unsigned char>(i);
    return bytes;
}

const Key kZero{};
const Key kSampleStored = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

} // namespace

TEST(CipherTransform, TransposesTheBitMatrixAndInvertsTheLastRow)
{
    // Row 0 all ones becomes bit 0 of every row; the last row is then inverted.
    EXPECT_EQ(transform({0xFF, 0, 0, 0, 0, 0, 0, 0}), (Block{1, 1, 1, 1, 1, 1, 1, 0xFE}));
    // Bit 7 of every row becomes row 0.
    EXPECT_EQ(transform({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}),
              (Block{0xFF, 0, 0, 0, 0, 0, 0, 0xFF}));
}

TEST(CipherTransform, InverseUndoesTheTransformOnRandomBlocks)
{
    // The fixed seed gives the same blocks on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    // The distribution runs over int because the standard does not define it for character-sized
    // types; each value is narrowed when stored.
    std::uniform_int_distribution<int> byte(0, 255);
    for (int n = 0; n < 1000; ++n) {
        Block block;
        for (auto& b : block)
            b = std::uint8_t(byte(random));
        // Both orders are tried, so each function is also fed blocks that the other did not
        // produce.
        EXPECT_EQ(inverseTransform(transform(block)), block);
        EXPECT_EQ(transform(inverseTransform(block)), block);
    }
}

TEST(CipherKeyStep, IsDeterministicAndChangesTheKeyForEveryBlock)
{
    Key first = kSampleStored;
    Key second = kSampleStored;
    // As many steps as the longest QZ text has blocks.
    for (int step = 0; step < 127; ++step) {
        // keyStep changes its argument in place, so the old key must be copied first. The check
        // compares neighbouring keys and does not rule out a longer cycle.
        const Key before = first;
        keyStep(first);
        keyStep(second);
        // Fatal, because once the two keys part, the later steps would only repeat the failure.
        ASSERT_EQ(first, second);
        EXPECT_NE(first, before) << "step " << step;
    }
}

TEST(CipherBlock, DecodeUndoesEncodeUnderTheSameKeySequence)
{
    // Each side steps its own copy from the same start, as a decoder does that knows the key but
    // not the encoder's progress.
    Key encodeKey = kSampleStored;
    Key decodeKey = kSampleStored;
    const Block plain = {'W', 'o', 'r', 'k', 'T', 'i', 'm', 'e'};
    for (int n = 0; n < 10; ++n) {
        const Block cipher = encodeBlock(encodeKey, plain);
        // The round trip alone would also pass if both functions returned their input.
        EXPECT_NE(cipher, plain);
        EXPECT_EQ(decodeBlock(decodeKey, cipher), plain);
    }
}

// Hard-coded encodings: any change of a constant, the permutation, the key step or the transform
// breaks texts already stored by installed systems.
struct TextVector {
    // Becomes part of the test name, so it must be unique within the suite and hold no spaces or
    // punctuation.
    const char* name;
    Key workingKey;
    const char* text;
    // Counted in text characters for both directions, although decodeText receives two digits per
    // byte.
    std::size_t maxChars;
    // Whole blocks of 16 digits: "A" is padded to 8 bytes and gives 16, the nine characters of
    // "Password1" take two blocks and give 32.
    const char* hex;
};

class CipherTextVectors : public ::testing::TestWithParam<TextVector> {};

TEST_P(CipherTextVectors, EncodeGivesTheKnownAnswerAndDecodesBack)
{
    const TextVector& v = GetParam();
    // The fixed answer catches a change made alike in both directions, which the round trip below
    // would miss.
    EXPECT_EQ(encodeText(v.workingKey, v.text, v.maxChars), v.hex);
    EXPECT_EQ(decodeText(v.workingKey, v.hex, v.maxChars), v.text);
}

// Four rows share the text "Password1", so their different answers come from the working key
// alone.
INSTANTIATE_TEST_SUITE_P(
    KnownAnswers, CipherTextVectors,
    ::testing::Values(
        TextVector{"BuiltInOneChar", textWorkingKey(kZero), "A", kTextMaxChars, "562B016C5A417253"},
        TextVector{"BuiltInTwoBlocks", textWorkingKey(kZero), "Password1", kTextMaxChars,
                   "56D5FF317AF10E6C47C604BD1D719FE0"},
        TextVector{"StoredKey", textWorkingKey(kSampleStored), "Password1", kTextMaxChars,
                   "A674EFD5140805556CFFBF18ED69CF54"},
        TextVector{"QZZeroStore", qzWorkingKey(kZero), "Password1", kQZTextMaxChars,
                   "90D157D522ADBD550AFFC84DA95ADE76"},
        TextVector{"QZKey", qzWorkingKey(qzStoreFromArguments({1, 2, 3, 4, 5, 6, 7, 8})),
                   "Password1", kQZTextMaxChars, "8180CD36824A09F9AF7A794A28857053"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BinaryVector {
    const char* name;
    Key workingKey;
    const char* hex; // encoding of the bytes 0x00..0x0F
};

class CipherBinaryVectors : public ::testing::TestWithParam<BinaryVector> {};

TEST_P(CipherBinaryVectors, EncodeGivesTheKnownAnswerAndDecodesBack)
{
    const BinaryVector& v = GetParam();
    std::vector<unsigned char> buffer = countingBytes(16);
    // Works in place: the same buffer holds the input, the encoding and, after decodeBinary, the
    // original again. Sixteen bytes are two blocks, so the second also depends on the key having
    // been stepped.
    encodeBinary(v.workingKey, buffer.data(), 16);
    EXPECT_EQ(toHex(buffer), v.hex);
    decodeBinary(v.workingKey, buffer.data(), 16);
    EXPECT_EQ(buffer, countingBytes(16));
}

// The QZ row derives its key with qzWorkingKey, just as the QZ text rows do; the other two rows
// use binaryWorkingKey where the text rows use textWorkingKey.
INSTANTIATE_TEST_SUITE_P(
    KnownAnswers, CipherBinaryVectors,
    ::testing::Values(
        BinaryVector{"BuiltIn", binaryWorkingKey(kZero), "4F40C7565AD969C803A0AF75C9C51D2B"},
        BinaryVector{"StoredKey", binaryWorkingKey(kSampleStored), "7172620D6ADB197887E878AEC0C036CC"},
        BinaryVector{"QZKey", qzWorkingKey(qzStoreFromArguments({1, 2, 3, 4, 5, 6, 7, 8})),
                     "81777F2860EACF58C6A9D1CBD48E660A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CipherKeys, QZStoreUsesOnlyTheLowByteOfEachArgument)
{
    // 0x101 keeps 1, 0x202 keeps 2, and -253 wraps to -253 + 256 = 3.
    EXPECT_EQ(qzStoreFromArguments({0x101, 0x202, -253, 4, 5, 6, 7, 8}),
              qzStoreFromArguments({1, 2, 3, 4, 5, 6, 7, 8}));
}

struct LengthLimit {
    const char* name;
    std::size_t maxChars;
};

class CipherTextLimits : public ::testing::TestWithParam<LengthLimit> {};

TEST_P(CipherTextLimits, LongestTextRoundTripsAndLongerInputIsRefused)
{
    const std::size_t max = GetParam().maxChars;
    const Key key = textWorkingKey(kSampleStored);
    const std::string longest(max, 'x');
    const std::string hex = encodeText(key, longest, max);
    // Exactly two digits per character holds only because both limits are multiples of the 8-byte
    // block; otherwise padding would add digits.
    EXPECT_EQ(hex.size(), 2 * max);
    EXPECT_EQ(decodeText(key, hex, max), longest);

    // One character, or one digit, beyond the limit is enough for refusal, and refusal is an empty
    // string rather than a shortened result.
    EXPECT_EQ(encodeText(key, longest + 'x', max), "");
    EXPECT_EQ(decodeText(key, hex + '0', max), "");
}

INSTANTIATE_TEST_SUITE_P(Forms, CipherTextLimits,
                         ::testing::Values(LengthLimit{"Text", kTextMaxChars},
                                           LengthLimit{"QZText", kQZTextMaxChars}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CipherBinary, ProcessesOnlyWholeBlocksInsideTheCount)
{
    const Key key = binaryWorkingKey(kZero);
    // The reference has its first 16 bytes encoded and bytes 16 to 23 untouched. Counts 17 and 23
    // also hold just two whole blocks, so they must give the same buffer.
    std::vector<unsigned char> whole = countingBytes(24);
    encodeBinary(key, whole.data(), 16);

    for (int count : {16, 17, 23}) {
        std::vector<unsigned char> buffer = countingBytes(24);
        encodeBinary(key, buffer.data(), count);
        EXPECT_EQ(buffer, whole) << "count " << count;
        decodeBinary(key, buffer.data(), count);
        EXPECT_EQ(buffer, countingBytes(24)) << "count " << count;
    }
}

TEST(CipherBinary, NonPositiveCountOrNullBufferDoesNothing)
{
    const Key key = binaryWorkingKey(kZero);
    // 7 is positive but shorter than one block, so it too must change nothing.
    for (int count : {0, -8, 7}) {
        std::vector<unsigned char> buffer = countingBytes(8);
        encodeBinary(key, buffer.data(), count);
        EXPECT_EQ(buffer, countingBytes(8)) << "count " << count;
    }
    // The count of 8 would allow one block, so the null pointer itself has to stop the work; the
    // test passes by returning.
    encodeBinary(key, nullptr, 8);
    decodeBinary(key, nullptr, 8);
}
