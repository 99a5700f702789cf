/*
 * Encodes and decodes data in eight-byte blocks under a key that changes with every block, as
 * uppercase hex text or in place in a byte buffer. A stored key is first turned into a working
 * key; each block then advances that key with keyStep, rearranges its bits with transform and XORs
 * the result with the key. Decoding runs the same key steps forward and undoes only the data side,
 * so blocks must be decoded in the order they were encoded, starting from the same working key.
 */
#include "Cipher.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qz::cipher {

namespace {

// Working key of the text functions while the stored key is all zero (the built-in key).
constexpr Key kTextDefaultKey = {0xDC, 0x22, 0x6B, 0x2E, 0xCF, 0x06, 0x29, 0xFE};
// Mixed into each stored-key byte (and each QZ store byte) for the text and all QZ functions.
constexpr Key kTextPositionConstants = {0xB4, 0x02, 0xDF, 0x4D, 0xA0, 0xC1, 0xBF, 0x34};
// Working key of the binary functions and payload encryption while the stored key is all zero.
constexpr Key kBinaryDefaultKey = {0x5E, 0x51, 0x49, 0xFB, 0x5D, 0x52, 0x4F, 0xDD};
// Mixed into each stored-key byte for the binary functions and payload encryption.
constexpr Key kBinaryPositionConstants = {0x5C, 0x49, 0x2A, 0x9B, 0x0D, 0x2D, 0x25, 0x56};
// Mixed into the low byte of each SetQZKey argument to form the QZ key store.
constexpr Key kQZStoreConstants = {0x6A, 0x42, 0xC7, 0x37, 0x2A, 0xE7, 0x23, 0x11};
// Working-key position that receives stored byte i, the same for every family.
constexpr std::array<std::size_t, 8> kKeyPermutation = {6, 3, 0, 7, 1, 4, 2, 5};
// XORed into the working key at the end of every key step.
constexpr Key kKeyStepMask = {0xC7, 0xBF, 0xCF, 0xED, 0x87, 0xF8, 0xCC, 0xC3};

bool bit(std::uint8_t byte, int n)
{
    return (byte >> n) & 1u;
}

// The permutation names each index once, so all eight key bytes get set: store byte 0 lands in
// key[6], store byte 1 in key[3].
Key permutedKey(const Key& store, const Key& positionConstants)
{
    Key key{};
    for (std::size_t i = 0; i < 8; ++i)
        key[kKeyPermutation[i]] = store[i] ^ positionConstants[i];
    return key;
}

bool allZero(const Key& key)
{
    return std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; });
}

// Anything but 0-9 and uppercase A-F counts as 0, lowercase digits included.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// 0 stays 0, 8 stays 8 and 9 becomes 16.
std::size_t roundUpToBlock(std::size_t n)
{
    return (n + 7) / 8 * 8;
}

Block blockAt(const unsigned char* bytes)
{
    Block block;
    std::memcpy(block.data(), bytes, block.size());
    return block;
}

} // namespace

// Transposes the block as an 8x8 bit matrix: bit 7-i of byte j becomes bit j of byte i, then the
// last row is inverted. A lone 0x80 in x[0] gives y[0] = 0x01 and y[7] = 0xFF.
Block transform(const Block& x)
{
    Block y{};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            if (bit(x[std::size_t(j)], 7 - i))
                y[std::size_t(i)] |= std::uint8_t(1u << j);
    y[7] = std::uint8_t(~y[7]);
    return y;
}

Block inverseTransform(const Block& y)
{
    Block inverted = y;
    // The inversion has to come off before the bits are read back, as row 7 supplies bit 0 of
    // every output byte.
    inverted[7] = std::uint8_t(~inverted[7]);
    Block x{};
    for (int a = 0; a < 8; ++a)
        for (int b = 0; b < 8; ++b)
            if (bit(inverted[std::size_t(7 - b)], a))
                x[std::size_t(a)] |= std::uint8_t(1u << b);
    return x;
}

void keyStep(Key& key)
{
    key = transform(key);
    std::uint8_t parity = 0;
    for (std::size_t i = 0; i < 7; ++i)
        parity ^= key[i];
    // Replaces the transposed row 7 with the inverted XOR of the other seven rows; this must
    // precede the mask, which would alter the rows it is computed from.
    key[7] = std::uint8_t(~parity);
    for (std::size_t i = 0; i < 8; ++i)
        key[i] ^= kKeyStepMask[i];
}

// Advances the caller's key before using it, so the working key itself is never XORed into a block
// and the next call continues from here.
Block encodeBlock(Key& key, const Block& plain)
{
    keyStep(key);
    Block cipher = transform(plain);
    for (std::size_t i = 0; i < 8; ++i)
        cipher[i] ^= key[i];
    return cipher;
}

Block decodeBlock(Key& key, const Block& cipher)
{
    keyStep(key);
    Block y = cipher;
    for (std::size_t i = 0; i < 8; ++i)
        y[i] ^= key[i];
    return inverseTransform(y);
}

// The default is used as it stands, without permutation or mixing.
Key textWorkingKey(const Key& stored)
{
    return allZero(stored) ? kTextDefaultKey : permutedKey(stored, kTextPositionConstants);
}

Key binaryWorkingKey(const Key& stored)
{
    return allZero(stored) ? kBinaryDefaultKey : permutedKey(stored, kBinaryPositionConstants);
}

// Unlike the other two families, an all-zero store gets no default here.
Key qzWorkingKey(const Key& qzStore)
{
    return permutedKey(qzStore, kTextPositionConstants);
}

// Only the low byte of an argument counts: 0x101 in the first place acts as 0x01 and is stored as
// 0x01 ^ 0x6A = 0x6B.
Key qzStoreFromArguments(const std::array<int, 8>& arguments)
{
    Key store{};
    for (std::size_t i = 0; i < 8; ++i)
        store[i] = std::uint8_t(arguments[i] & 0xFF) ^ kQZStoreConstants[i];
    return store;
}

// The key is a copy, so each call starts at the first key step. Nine characters are padded with
// zeros to 16 bytes and give 32 digits; text over maxChars gives an empty string, as empty text
// does.
std::string encodeText(Key key, std::string_view text, std::size_t maxChars)
{
    if (text.size() > maxChars)
        return {};
    std::vector<unsigned char> plain(roundUpToBlock(text.size()), 0);
    std::copy(text.begin(), text.end(), plain.begin());
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(plain.size() * 2);
    for (std::size_t offset = 0; offset < plain.size(); offset += 8) {
        for (std::uint8_t byte : encodeBlock(key, blockAt(plain.data() + offset))) {
            hex += digits[byte >> 4];
            hex += digits[byte & 0x0F];
        }
    }
    return hex;
}

std::string decodeText(Key key, std::string_view hex, std::size_t maxChars)
{
    if (hex.size() > 2 * maxChars)
        return {};
    // An odd last digit is taken as the high half of its byte, so "ABC" is read as AB C0.
    const std::size_t byteCount = (hex.size() + 1) / 2;
    std::vector<unsigned char> cipher(roundUpToBlock(byteCount), 0);
    for (std::size_t i = 0; i < byteCount; ++i) {
        const int high = hexValue(hex[2 * i]);
        const int low = 2 * i + 1 < hex.size() ? hexValue(hex[2 * i + 1]) : 0;
        cipher[i] = static_cast<unsigned char>(high * 16 + low);
    }
    std::string text;
    for (std::size_t offset = 0; offset < cipher.size(); offset += 8) {
        for (std::uint8_t byte : decodeBlock(key, blockAt(cipher.data() + offset))) {
            // The length is not stored, so the first zero byte, normally padding, ends the text.
            if (byte == 0)
                return text;
            text += char(byte);
        }
    }
    return text;
}

void encodeBinary(Key key, unsigned char* buffer, int count)
{
    if (!buffer || count <= 0)
        return;
    // Only whole blocks are encoded: with a count of 20, the last 4 bytes stay as they are.
    // decodeBinary skips the same tail, so both need the same count.
    for (int offset = 0; offset + 8 <= count; offset += 8) {
        const Block cipher = encodeBlock(key, blockAt(buffer + offset));
        std::memcpy(buffer + offset, cipher.data(), cipher.size());
    }
}

void decodeBinary(Key key, unsigned char* buffer, int count)
{
    if (!buffer || count <= 0)
        return;
    for (int offset = 0; offset + 8 <= count; offset += 8) {
        const Block plain = decodeBlock(key, blockAt(buffer + offset));
        std::memcpy(buffer + offset, plain.data(), plain.size());
    }
}

} // namespace qz::cipher
