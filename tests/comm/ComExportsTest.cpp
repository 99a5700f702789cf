// QZCom through its exports: each test loads its own copy of the library from a temporary program
// folder, so the in-memory keys start at zero and the key store file lies in that folder.
#include "Cipher.h"
#include "ProgramFolder.h"

#include "qz/ExportTypes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace qz;

namespace {

// The values count only below this section: a store with other sections alone leaves the loaded
// key as it was.
const QString kKeySection = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\VELTO\\KELMAR");

// A key store file holding the given lines below its section.
QByteArray keyStoreFile(const QByteArray& values)
{
    return "[" + kKeySection.toUtf8() + "]\n" + values;
}

// Names count from 1 while the array counts from 0, so kSampleKey is written as DESKey1=11 up to
// DESKey8=88.
QByteArray keyValues(const cipher::Key& key)
{
    QByteArray values;
    for (std::size_t i = 0; i < key.size(); ++i)
        values += "DESKey" + QByteArray::number(int(i + 1)) + "=" + QByteArray::number(key[i]) + "\n";
    return values;
}

class ComLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy must be in place before the load below, which takes the library from this
        // folder. Settings and key files that a test writes there stay apart from those of other
        // tests.
        folder.copyFromApp({QStringLiteral("QZCom.so")});
        library = std::make_unique<qztest::Library>(folder.path() + "QZCom.so");
        ASSERT_TRUE(library->loaded()) << library->error();
    }

    // F must match the signature of the export, since a lookup by name gives the compiler nothing
    // to check. A missing name is reported here with the name itself.
    template <typename F>
    F fn(const char* name) const
    {
        F f = library->symbol<F>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    // The buffer has room for two digits per character and the terminator. It is filled with 'x'
    // so that the returned string ends correctly only if the export writes its own terminator.
    std::string encode(const std::string& text) const
    {
        std::vector<char> out(2 * cipher::kTextMaxChars + 1, 'x');
        fn<types::StringEncode_t>("StringEncode")(text.c_str(), out.data());
        return out.data();
    }
    std::string decode(const std::string& hex) const
    {
        std::vector<char> out(cipher::kTextMaxChars + 1, 'x');
        fn<types::StringDecode_t>("StringDecode")(hex.c_str(), out.data());
        return out.data();
    }
    std::string qzEncode(const std::string& text) const
    {
        std::vector<char> out(2 * cipher::kQZTextMaxChars + 1, 'x');
        fn<types::QZStringEncode_t>("QZStringEncode")(text.c_str(), out.data());
        return out.data();
    }
    std::string qzDecode(const std::string& hex) const
    {
        std::vector<char> out(cipher::kQZTextMaxChars + 1, 'x');
        fn<types::QZStringDecode_t>("QZStringDecode")(hex.c_str(), out.data());
        return out.data();
    }
    // Loads the store file into the key in memory. The two setters below write the file alone, so
    // a test must call this before a new key affects any encoding.
    void getKey() const { fn<types::GetDESKey_t>("GetDESKey")(); }
    void setZeroKey() const { fn<types::SetDESKey_t>("SetDESKey")(); }
    void setRandomKey() const { fn<types::SetRandDESKey_t>("SetRandDESKey")(); }

    // The stored key that GetDESKey would load from the default key store file.
    cipher::Key keyInStore() const
    {
        // Starts from zeros, so a value missing from the file reads as 0, as it does in the
        // library when the section exists.
        cipher::Key key{};
        const QList<QByteArray> lines = folder.readFile("QZRegistry.ini").split('\n');
        for (std::size_t i = 0; i < key.size(); ++i) {
            // The "=" belongs to the prefix, so a longer number such as DESKey10 is not taken for
            // DESKey1.
            const QByteArray prefix = "DESKey" + QByteArray::number(int(i + 1)) + "=";
            for (const QByteArray& line : lines)
                if (line.startsWith(prefix))
                    key[i] = std::uint8_t(line.mid(prefix.size()).toInt());
        }
        return key;
    }

    // Computes the answer with the cipher core linked into the test, without the loaded library,
    // so the exports are compared with something other than themselves.
    static std::string expectedUnder(const cipher::Key& stored, const std::string& text)
    {
        return cipher::encodeText(cipher::textWorkingKey(stored), text, cipher::kTextMaxChars);
    }

    // Declared before the library because members are destroyed in reverse order: the library
    // object goes first, then the folder it was loaded from.
    qztest::ProgramFolder folder;
    std::unique_ptr<qztest::Library> library;
};

// Eight different non-zero bytes, so a value that is lost or lands in the wrong place changes the
// key.
const cipher::Key kSampleKey = {11, 22, 33, 44, 55, 66, 77, 88};
const std::string kSampleText = "Server=db01;Pwd=s3cr3t";

// Text of the given length spread over the non-zero byte values, high bytes included.
std::string sampleText(std::size_t length)
{
    std::string text(length, ' ');
    // The remainder is 0 to 254, so adding 1 gives 1 to 255 and no zero byte that would end the C
    // string early. For length 8 the first character is 1 + 8 = 9 and the last is 1 + (259 + 8) %
    // 255 = 13.
    for (std::size_t i = 0; i < length; ++i)
        text[i] = char(1 + (i * 37 + length) % 255);
    return text;
}

} // namespace

TEST_F(ComLibrary, ExportsEveryBoundName)
{
    // These three are listed by hand; the rest come from the definition file included below.
    std::vector<const char*> names = {"SetGlobalFunction", "SetADOConnection", "CheckFormStatus"};
// Each entry of the definition file is reduced to its name. XO entries are treated the same, so
// both kinds must be exported.
#define X(name, result, params) names.push_back(#name);
#define XO X
#include "qz/exports/ComExports.def"
#undef XO
#undef X
    for (const char* name : names)
        EXPECT_NE(dlsym(library->handle(), name), nullptr) << name;
}

TEST_F(ComLibrary, EncodingHasTwoUpperCaseDigitsPerPaddedByte)
{
    // Text is padded to whole 8-byte blocks: 1 character fills 8 bytes and gives 16 digits, 9 need
    // 16 bytes and give 32, while an empty text has no block at all.
    const std::vector<std::pair<std::size_t, std::size_t>> lengths = {
        {0, 0}, {1, 16}, {8, 16}, {9, 32}, {248, 496}};
    for (const auto& [chars, digits] : lengths) {
        const std::string hex = encode(sampleText(chars));
        EXPECT_EQ(hex.size(), digits) << chars << " characters";
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
    }
}

// The order must match the kinds array in roundTripName, which is indexed by the enumerator's
// value.
enum class KeyKind { BuiltIn, Random, QZ };

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second testing::Test
// base beside the one from ComLibrary.
class ComRoundTrip : public ComLibrary,
                     public ::testing::WithParamInterface<std::tuple<KeyKind, std::size_t>> {};

// Gives names such as Random_247, so a failure tells both the key and the length.
std::string roundTripName(const ::testing::TestParamInfo<ComRoundTrip::ParamType>& info)
{
    static const char* const kinds[] = {"BuiltIn", "Random", "QZ"};
    return std::string(kinds[int(std::get<0>(info.param))]) + "_" +
           std::to_string(std::get<1>(info.param));
}

TEST_P(ComRoundTrip, DecodeGivesBackTheText)
{
    const auto [kind, length] = GetParam();
    const std::string text = sampleText(length);
    switch (kind) {
    case KeyKind::BuiltIn:
        EXPECT_EQ(decode(encode(text)), text);
        break;
    case KeyKind::Random: {
        // The setter writes a new key to the file and getKey loads it. keyInStore then reveals
        // which key was drawn, so the encoding can be checked against the core; a round trip alone
        // would pass even if the load had no effect.
        setRandomKey();
        getKey();
        const std::string hex = encode(text);
        EXPECT_EQ(hex, expectedUnder(keyInStore(), text));
        EXPECT_EQ(decode(hex), text);
        break;
    }
    case KeyKind::QZ:
        // 300, -5 and 1024 lie outside the range of a byte, so the round trip must hold for
        // arguments that do not fit a key byte. No getKey call is needed for this key.
        fn<types::SetQZKey_t>("SetQZKey")(7, 300, -5, 0, 99, 1024, 65, 13);
        EXPECT_EQ(qzDecode(qzEncode(text)), text);
        break;
    }
}

// Three key kinds times seven lengths make 21 tests. 7, 8 and 9 surround a block boundary; 247 and
// 248 reach the limit of the plain text form.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ComRoundTrip,
    ::testing::Combine(::testing::Values(KeyKind::BuiltIn, KeyKind::Random, KeyKind::QZ),
                       ::testing::Values(1, 7, 8, 9, 100, 247, 248)),
    roundTripName);

TEST_F(ComLibrary, LongTextsAreRefusedWithAnEmptyResult)
{
    // Each input is one past its limit: 248 characters or 496 digits for the plain form, 1016
    // characters or 2032 digits for the QZ form.
    EXPECT_EQ(encode(std::string(249, 'a')), "");
    EXPECT_EQ(decode(std::string(497, '1')), "");
    EXPECT_EQ(qzEncode(std::string(1017, 'a')), "");
    EXPECT_EQ(qzDecode(std::string(2033, '1')), "");

    // The longest permitted text must still work, which shows that the refusals above begin at the
    // right length.
    const std::string longestQZ = sampleText(1016);
    EXPECT_EQ(qzDecode(qzEncode(longestQZ)), longestQZ);

    // Nothing is written past the terminator of the empty result.
    std::array<char, 4> out = {'x', 'x', 'x', 'x'};
    // Four bytes are far too few for an encoding, so the length has to be checked before any digit
    // is written.
    fn<types::StringEncode_t>("StringEncode")(std::string(249, 'a').c_str(), out.data());
    EXPECT_EQ(out, (std::array<char, 4>{0, 'x', 'x', 'x'}));
}

TEST_F(ComLibrary, DigitsOtherThanUpperCaseHexCountAsZero)
{
    const std::string hex = encode("Attendance");
    std::string lower;
    std::string zeroed;
    // Builds two variants of the encoding: one with its letters in lower case, one with its
    // letters replaced by '0'. Decimal digits stay the same in both.
    for (char c : hex) {
        lower += char(std::tolower(static_cast<unsigned char>(c)));
        zeroed += (c >= 'A' && c <= 'F') ? '0' : c;
    }
    // Without a letter in the encoding both variants would equal it and the comparison would prove
    // nothing.
    ASSERT_NE(lower, hex);
    EXPECT_EQ(decode(lower), decode(zeroed));
    EXPECT_NE(decode(lower), "Attendance");

    std::string foreign = hex;
    // Index 3 is the low digit of byte 1 and index 10 the high digit of byte 5, so both halves of
    // a byte are covered.
    foreign[3] = 'G';
    foreign[10] = ' ';
    std::string foreignZeroed = hex;
    foreignZeroed[3] = '0';
    foreignZeroed[10] = '0';
    EXPECT_EQ(decode(foreign), decode(foreignZeroed));
}

TEST_F(ComLibrary, AnOddLastDigitPairsWithZero)
{
    const std::string hex = encode("Shift plan");
    // The ten characters give 32 digits, of which 31 remain. The last one still counts as the high
    // half of byte 15, so the second block is decoded rather than dropped.
    std::string shortened = hex.substr(0, hex.size() - 1);
    std::string padded = shortened + '0';
    EXPECT_EQ(decode(shortened), decode(padded));
}

TEST_F(ComLibrary, FreshLibraryUsesTheBuiltInKey)
{
    // No getKey call comes first: this is the state right after loading, before any store has been
    // read.
    EXPECT_EQ(encode(kSampleText), expectedUnder(cipher::Key{}, kSampleText));
}

TEST_F(ComLibrary, ZeroOrAbsentStoreValuesSelectTheBuiltInKey)
{
    const std::string builtIn = encode(kSampleText);
    // Three ways to reach zeros: written out, absent below an existing section, and 256, whose low
    // byte is 0.
    const std::vector<QByteArray> files = {
        keyStoreFile(keyValues(cipher::Key{})),
        keyStoreFile(""),
        keyStoreFile("DENUac0=430\nVZVMrj2=6\n"),
    };
    for (const QByteArray& file : files) {
        // Another key is loaded before each file; otherwise the built-in key from the start, or
        // from the previous round, would hide a load that did nothing.
        folder.writeFile("QZRegistry.ini", keyStoreFile(keyValues(kSampleKey)));
        getKey();
        ASSERT_NE(encode(kSampleText), builtIn);
        folder.writeFile("QZRegistry.ini", file);
        getKey();
        EXPECT_EQ(encode(kSampleText), builtIn) << file.toStdString();
    }
}

TEST_F(ComLibrary, StoredValuesGiveTheirLowByte)
{
    // 257 keeps 1, -1 becomes 255 and 65536 keeps 0. DESKey4 to DESKey7 are absent and count as 0.
    folder.writeFile("QZRegistry.ini",
                     keyStoreFile("DEZSlg7=946\nYVSZyv8=-5\nAYNJod3=5\nQRDTvt7=26957\n"));
    getKey();
    EXPECT_EQ(encode(kSampleText), expectedUnder({1, 255, 7, 0, 0, 0, 0, 0}, kSampleText));
}

TEST_F(ComLibrary, ZeroKeyWrittenThenLoadedReturnsToTheBuiltInKey)
{
    const std::string builtIn = encode(kSampleText);
    // Moves the key in memory away from the built-in one, so that the return to it below can be
    // seen.
    setRandomKey();
    getKey();
    ASSERT_NE(encode(kSampleText), builtIn);

    setZeroKey();
    EXPECT_NE(encode(kSampleText), builtIn) << "the key in memory changes only when loaded";
    getKey();
    EXPECT_EQ(encode(kSampleText), builtIn);
    // Checks the file itself, since the encoding above shows only what was loaded from it.
    EXPECT_EQ(keyInStore(), cipher::Key{});
}

TEST_F(ComLibrary, KeyStoreFileIsOwnerOnlyAndHoldsTheEightValues)
{
    // Both exports are called without arguments, so one function type serves. The second round
    // finds the file left by the first, so creating and rewriting are both covered.
    for (const char* write : {"SetDESKey", "SetRandDESKey"}) {
        fn<types::SetDESKey_t>(write)();
        ASSERT_TRUE(folder.exists("QZRegistry.ini"));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder.path() + "QZRegistry.ini").constData(), &info), 0);
        // The mask removes the file type bits, leaving read and write for the owner and nothing
        // for group or others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        const QByteArray content = folder.readFile("QZRegistry.ini");
        EXPECT_TRUE(content.startsWith("[" + kKeySection.toUtf8() + "]\n")) << content.data();
        for (int n = 1; n <= 8; ++n) {
            const QByteArray name = "DESKey" + QByteArray::number(n) + "=";
            const int at = content.indexOf(name);
            ASSERT_GE(at, 0) << content.data();
            bool isInteger = false;
            // Cuts the text from behind the "=" to the end of the line. toInt returns 0 on
            // failure, which is also a valid value, so the flag is needed to tell the two apart.
            const int value =
                content.mid(at + name.size()).split('\n').first().toInt(&isInteger);
            EXPECT_TRUE(isInteger && value >= 0 && value <= 255) << content.data();
        }
    }
}

TEST_F(ComLibrary, WritingKeepsOtherContentOfTheStore)
{
    // The file exists but lacks the key section, so the writer has to add it while keeping the
    // comment line and the foreign section in place at the top.
    folder.writeFile("QZRegistry.ini", "; machine settings\n[Other]\nA=1\n");
    setZeroKey();
    const QByteArray content = folder.readFile("QZRegistry.ini");
    EXPECT_TRUE(content.startsWith("; machine settings\n[Other]\nA=1\n")) << content.data();
    EXPECT_TRUE(content.contains("DESKey8=0")) << content.data();
}

TEST_F(ComLibrary, KeyStoreFileSettingMovesTheStore)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // A relative setting is resolved against the program folder, an absolute one is used as it
    // stands. The keys differ, so a key left over from the first round would fail the second.
    const std::vector<std::tuple<QString, QString, cipher::Key>> settings = {
        {QStringLiteral("Keys.ini"), folder.path() + "Keys.ini", {1, 2, 3, 4, 5, 6, 7, 8}},
        {elsewhere.filePath("Machine.ini"), elsewhere.filePath("Machine.ini"), {9, 9, 9, 9, 9, 9, 9, 9}},
    };
    for (const auto& [setting, file, key] : settings) {
        // Rewritten while the library stays loaded: the next call must already follow the new
        // setting.
        folder.writeFile("QZMain.ini", "[System]\nKeyStoreFile=" + setting.toUtf8() + "\n");
        setZeroKey();
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        // The default file must not appear beside the configured one.
        EXPECT_FALSE(folder.exists("QZRegistry.ini"));

        QFile store(file);
        ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        store.write(keyStoreFile(keyValues(key)));
        // Closing flushes the data, so that getKey reads the complete file.
        store.close();
        getKey();
        EXPECT_EQ(encode(kSampleText), expectedUnder(key, kSampleText)) << file.toStdString();
    }
}

TEST_F(ComLibrary, MissingStoreOrSectionKeepsTheLoadedKey)
{
    folder.writeFile("QZRegistry.ini", keyStoreFile(keyValues(kSampleKey)));
    getKey();
    const std::string underSample = expectedUnder(kSampleKey, kSampleText);
    ASSERT_EQ(encode(kSampleText), underSample);

    // The section is missing although a DESKey1 line exists, so nothing may be taken from it. This
    // differs from an empty key section, which loads zeros.
    folder.writeFile("QZRegistry.ini", "[Other]\nDESKey1=0\n");
    getKey();
    EXPECT_EQ(encode(kSampleText), underSample);

    QFile::remove(folder.path() + "QZRegistry.ini");
    getKey();
    EXPECT_EQ(encode(kSampleText), underSample);
}

TEST_F(ComLibrary, OnlyASmallRegularFileIsReadAsTheStore)
{
    folder.writeFile("QZRegistry.ini", keyStoreFile(keyValues(kSampleKey)));
    getKey();
    const std::string underSample = expectedUnder(kSampleKey, kSampleText);
    ASSERT_EQ(encode(kSampleText), underSample);

    // A device named as the store would be read without end; it is not read at all.
    folder.writeFile("QZMain.ini", "[System]\nKeyStoreFile=/dev/zero\n");
    getKey();
    EXPECT_EQ(encode(kSampleText), underSample);
    // Writing is tried on the device as well; the call has to return and leave the key in memory
    // alone.
    setZeroKey();
    EXPECT_EQ(encode(kSampleText), underSample);

    // A store grown past 64 KB is not a key store: neither read nor rewritten.
    folder.writeFile("QZMain.ini", "");
    // The file starts with a complete set of zero values, so reading even its beginning would
    // replace the sample key. The filler of 71680 bytes puts it above the limit of 65536.
    const QByteArray huge = keyStoreFile(keyValues(cipher::Key{})) + QByteArray(70 * 1024, ';');
    folder.writeFile("QZRegistry.ini", huge);
    getKey();
    EXPECT_EQ(encode(kSampleText), underSample);
    setRandomKey();
    EXPECT_EQ(folder.readFile("QZRegistry.ini"), huge);
}

TEST_F(ComLibrary, ValueThatIsNotAnIntegerStopsTheReading)
{
    folder.writeFile("QZRegistry.ini", keyStoreFile(keyValues(kSampleKey)));
    getKey();
    // Reading goes in number order: 9 is taken, "twelve" ends it, and the valid 30 behind it is
    // not reached. The key becomes 9, 22, 33 up to 88, with the rest kept from the earlier load.
    folder.writeFile("QZRegistry.ini", keyStoreFile("DESKey1=9\nDESKey2=twelve\nDESKey3=30\n"));
    getKey();
    cipher::Key expected = kSampleKey;
    expected[0] = 9;
    EXPECT_EQ(encode(kSampleText), expectedUnder(expected, kSampleText));
}

TEST_F(ComLibrary, TextAndBinaryEncodingsOfTheSameBytesDiffer)
{
    const auto binaryEncode = fn<types::BinaryStringEncode_t>("BinaryStringEncode");
    // The fresh library has to come first, because loading the store replaces the built-in key for
    // the rest of the test.
    for (bool storedKey : {false, true}) {
        if (storedKey) {
            folder.writeFile("QZRegistry.ini", keyStoreFile(keyValues(kSampleKey)));
            getKey();
        }
        // Exactly one block, so padding cannot be the reason for a difference between the two
        // forms.
        std::array<unsigned char, 8> bytes = {'T', 'i', 'm', 'e', 'C', 'a', 'r', 'd'};
        binaryEncode(bytes.data(), 8);
        // Sixteen digits and a terminator. Each snprintf call ends with a zero byte that the next
        // call overwrites, so the last one closes the string.
        char hex[17];
        for (std::size_t i = 0; i < 8; ++i)
            std::snprintf(hex + 2 * i, 3, "%02X", bytes[i]);
        EXPECT_NE(encode("TimeCard"), hex) << "stored key " << storedKey;
    }
}

TEST_F(ComLibrary, QZFormsWithAZeroStoreStillDifferFromTheBuiltInKey)
{
    EXPECT_NE(qzEncode(kSampleText), encode(kSampleText));
    // Ties the export to qzWorkingKey; the inequality above would be satisfied by any other key.
    EXPECT_EQ(qzEncode(kSampleText),
              cipher::encodeText(cipher::qzWorkingKey(cipher::Key{}), kSampleText,
                                 cipher::kQZTextMaxChars));
}

TEST_F(ComLibrary, BinaryFormsRoundTripInPlaceAndLeaveAShortTail)
{
    const std::vector<std::pair<const char*, const char*>> pairs = {
        {"BinaryStringEncode", "BinaryStringDecode"},
        {"QZBinaryStringEncode", "QZBinaryStringDecode"},
    };
    // 21 bytes are two whole blocks and a tail of 5. Only the first 16 may change when encoding,
    // and decoding with the same count must leave the tail alone too.
    std::vector<unsigned char> original(21);
    for (std::size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<unsigned char>(i * 13);
    for (const auto& [encodeName, decodeName] : pairs) {
        std::vector<unsigned char> buffer = original;
        fn<types::BinaryStringEncode_t>(encodeName)(buffer.data(), 21);
        EXPECT_FALSE(std::equal(buffer.begin(), buffer.begin() + 16, original.begin())) << encodeName;
        EXPECT_TRUE(std::equal(buffer.begin() + 16, buffer.end(), original.begin() + 16))
            << encodeName;
        fn<types::BinaryStringDecode_t>(decodeName)(buffer.data(), 21);
        EXPECT_EQ(buffer, original) << decodeName;
    }
}

TEST_F(ComLibrary, NullPointersAreIgnored)
{
    // The 'x' is a marker: the final check shows that no call with a null input wrote to the
    // buffer.
    char out[4] = {'x', 0, 0, 0};
    fn<types::StringEncode_t>("StringEncode")(nullptr, out);
    fn<types::StringEncode_t>("StringEncode")("abc", nullptr);
    // The decoders hand back the output pointer they were given, even when there is nothing to
    // decode.
    EXPECT_EQ(fn<types::StringDecode_t>("StringDecode")("00", nullptr), nullptr);
    EXPECT_EQ(fn<types::QZStringDecode_t>("QZStringDecode")(nullptr, out), out);
    fn<types::BinaryStringEncode_t>("BinaryStringEncode")(nullptr, 8);
    EXPECT_EQ(out[0], 'x');
}

TEST_F(ComLibrary, SettingsAreStoredAndReturned)
{
    // The three pairs share one signature, so the timeout types serve for all of them. Each value
    // must read 0 before it is set.
    const std::vector<std::tuple<const char*, const char*, int>> settings = {
        {"SetCommunicationTimeout", "GetCommunicationTimeout", 750},
        {"SetCommunicationDelay", "GetCommunicationDelay", 20},
        {"SetCommunicationRetryCount", "GetCommunicationRetryCount", 5},
    };
    for (const auto& [setName, getName, value] : settings) {
        EXPECT_EQ(fn<types::GetCommunicationTimeout_t>(getName)(), 0) << getName;
        EXPECT_EQ(fn<types::SetCommunicationTimeout_t>(setName)(value), value) << setName;
        EXPECT_EQ(fn<types::GetCommunicationTimeout_t>(getName)(), value) << getName;
    }

    // Wider than 32 bits, so a value cut down to an int on its way would not compare equal.
    const intptr_t hostValue = intptr_t(0x7FFF12345678);
    EXPECT_EQ(fn<types::SetOpenDevicePortStatus_t>("SetOpenDevicePortStatus")(hostValue), hostValue);
    EXPECT_EQ(fn<types::CheckOpenDevicePortStatus_t>("CheckOpenDevicePortStatus")(), hostValue);
    EXPECT_EQ(fn<types::SetGlobalFunction_t>("SetGlobalFunction")(nullptr, nullptr, nullptr,
                                                                  nullptr, nullptr, 0),
              1);
    // The host value stored above does not outlast SetGlobalFunction; after that call it reads 0.
    EXPECT_EQ(fn<types::CheckOpenDevicePortStatus_t>("CheckOpenDevicePortStatus")(), 0);
}

TEST_F(ComLibrary, EngineAnswersWithNoDeviceLoaded)
{
// Each row: the expected result, the export and its arguments.
#define CALL(expected, name, ...)                                                                 \
    {#name, [&] { return fn<types::name##_t>(#name)(__VA_ARGS__); }, expected}
    // The rows depend on their order. GetCommunicationStatus answers 1 after OpenCommunication but
    // 0 after SetCommunicationServer, and the second CloseInoutBuffer answers 0 because the first
    // has already closed the ring.
    const std::vector<std::tuple<const char*, std::function<int()>, int>> calls = {
        CALL(0, CheckFormStatus),
        CALL(1, SetADOConnection, nullptr),
        CALL(1, OpenCommunication),
        CALL(1, OpenDevicePort),
        CALL(0, GetTotalLinkDevice),
        CALL(1, GetCommunicationStatus, 0),
        CALL(1, CloseDevicePort),
        CALL(1, CloseCommunication),
        CALL(1, OpenNetCommunication, 6000),
        CALL(0, SetDevicePoll, 1),
        CALL(1, SetCommunicationServer, 6001, "server"),
        CALL(0, GetCommunicationStatus, 0),
        CALL(0, CheckDevicePortThreadStatus, 0),
        CALL(0, GetTotalLinkDevice),
        CALL(0, DeviceCardDelete, 1, 1),
        CALL(0, RemoteSetDoor, 1, 1),
        CALL(1, OpenInoutBuffer),
        CALL(1, AddInoutBuffer, 1, 1, 1, 2024, 1, 1, 8, 0, 0, 1, 0),
        CALL(1, PauseInoutBuffer, 1, 1),
        CALL(0, PauseInoutBuffer, 1001, 1),
        CALL(0, NoIOInoutBuffer, 0, 1),
        CALL(1, CloseInoutBuffer, 1),
        CALL(0, CloseInoutBuffer, 1),
    };
#undef CALL
    // The exports are called here, one row at a time; building the table only stored the lambdas.
    for (const auto& [name, call, expected] : calls)
        EXPECT_EQ(call(), expected) << name;

    // Reading a closed ring or a device that is not loaded leaves the caller's values alone.
    int v[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(fn<types::GetInoutBuffer_t>("GetInoutBuffer")(1, &v[0], &v[1], &v[2], &v[3], &v[4],
                                                            &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]),
              0);
    EXPECT_EQ(fn<types::GetOneInoutData_t>("GetOneInoutData")(1, &v[0], &v[1], &v[2], &v[3], &v[4],
                                                              &v[5], &v[6], &v[7], &v[8], &v[9]),
              0);
    for (int value : v)
        EXPECT_EQ(value, -1);
}
