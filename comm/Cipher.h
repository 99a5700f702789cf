#pragma once
// The suite's reversible scrambler for short texts and binary buffers: 8-byte blocks, a bit-matrix
// transpose, and a working key that changes before every block. Keys come from 8-byte stores
// (the stored key from the key store file, the QZ key store set at start); a working key is
// built from a store at the start of every call, so calls never share state.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qz::cipher {

using Block = std::array<std::uint8_t, 8>;
using Key = std::array<std::uint8_t, 8>;

// Longest plain texts of the two text forms: 250-byte buffers for the text functions and
// 1024-byte buffers for the QZ text functions, both with room for the zero padding.
inline constexpr std::size_t kTextMaxChars = 248;
inline constexpr std::size_t kQZTextMaxChars = 1016;

// Block transform: transposes the 8 x 8 bit matrix (bit j of Y[i] = bit 7-i of X[j]) and
// inverts Y[7]. inverseTransform undoes it.
Block transform(const Block& x);
Block inverseTransform(const Block& y);

// Advances a working key before each block, identically when encoding and decoding.
void keyStep(Key& key);

// Encodes or decodes one block at the key's next step (advancing the key).
Block encodeBlock(Key& key, const Block& plain);
Block decodeBlock(Key& key, const Block& cipher);

// Working keys of the three families, built from an 8-byte store.
// Text functions: the text default key when the stored key is all zero.
Key textWorkingKey(const Key& stored);
// Binary functions and payload encryption: the binary default key when all zero.
Key binaryWorkingKey(const Key& stored);
// QZ functions: always derived from the QZ store, there is no default key.
Key qzWorkingKey(const Key& qzStore);

// The QZ key store given by the eight arguments of SetQZKey (low bytes are used).
Key qzStoreFromArguments(const std::array<int, 8>& arguments);

// Encodes text as upper-case hexadecimal digits, two per byte, over its length rounded up to a
// multiple of 8 (zero padded). A text longer than maxChars gives an empty result.
std::string encodeText(Key key, std::string_view text, std::size_t maxChars);
// Decodes hexadecimal digits back to text, ending at the first zero byte. Digits other than
// '0'-'9' and 'A'-'F' count as 0; an odd last digit pairs with 0. More than 2 * maxChars digits
// give an empty result.
std::string decodeText(Key key, std::string_view hex, std::size_t maxChars);

// Encode or decode a buffer in place, block by block. Only the whole blocks inside count are
// processed; a shorter tail stays as it is. A null buffer or a count <= 0 does nothing.
void encodeBinary(Key key, unsigned char* buffer, int count);
void decodeBinary(Key key, unsigned char* buffer, int count);

} // namespace qz::cipher
