// Command bodies and reply decoders of the device protocol, by family: remote control, cards,
// clock and version, event records and counts.
#include "DeviceCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qz::device;

namespace {

// The numbers are the device types that the functions take. Types 31 and 101 in the tables below
// stand for types for which no such command or record form exists.
constexpr int kFamily1 = 1;
constexpr int kFamily2 = 2;
constexpr int kFamily3 = 3;
constexpr int kType5 = 5;

// The profile adds to the type what changes the layout within family 2: the protocol version,
// which sets the width of entry numbers, and the R model flag, with which a card write can carry a
// name. For the other families these tests leave both at 0 and false.
const DeviceProfile kF1{kFamily1, 0, false};
const DeviceProfile kF2v4{kFamily2, 4, false};
const DeviceProfile kF2v5{kFamily2, 5, false};
const DeviceProfile kF2r{kFamily2, 4, true};
const DeviceProfile kF3{kFamily3, 0, false};
const DeviceProfile kT5{kType5, 0, false};

using Body = std::optional<std::string>;

} // namespace

// Each row holds the arguments and the exact body, or an empty value where the call must refuse.
// The same action has other letters and field widths in each family, so a body must never be
// reused for another one.
TEST(DeviceCommandsRemote, BodiesAndRangesByFamily)
{
    struct Case {
        const char* what;
        Body body;
        Body expected;
    };
    // Family 1 leaves the door number out, so door 3 with 999 is "JA999". Family 2 writes one door
    // digit and four for the time, "JA2" and "0030"; family 3 takes two door digits. Outputs of
    // families 2 and 3 count in groups of 16: number 16 is group 0, position 16 ("0016"), number
    // 17 is group 1, position 1 ("0101"), and 145 would be group 9, which is refused.
    const std::vector<Case> cases = {
        {"open f1 999", openDoorBody(kFamily1, 3, 999), "JA999"},
        {"open f1 1000", openDoorBody(kFamily1, 1, 1000), std::nullopt},
        {"open f2", openDoorBody(kFamily2, 2, 30), "JA20030"},
        {"open f3", openDoorBody(kFamily3, 2, 30), "JA020030"},
        {"open f3 channel 5", openDoorBody(kFamily3, 5, 30), std::nullopt},
        {"open type 5", openDoorBody(kType5, 1, 1), std::nullopt},
        {"set f1", setDoorBody(kFamily1, 9, 1), "JC1000"},
        {"set f2", setDoorBody(kFamily2, 3, 1), "JC00310000"},
        {"set f3", setDoorBody(kFamily3, 3, 0), "JC030"},
        {"set f1 mode 2", setDoorBody(kFamily1, 1, 2), std::nullopt},
        {"set f2 mode 2", setDoorBody(kFamily2, 1, 2), std::nullopt},
        {"set f3 mode 2", setDoorBody(kFamily3, 1, 2), std::nullopt},
        {"local f1", localDoorBody(kFamily1), "JE"},
        {"local f3", localDoorBody(kFamily3), "JD"},
        {"local 31", localDoorBody(31), std::nullopt},
        {"do f1", outputBody(kFamily1, 4, 1), "JD41"},
        {"do f2 17", outputBody(kFamily2, 17, 1), "JC10110000"},
        {"do f3 16", outputBody(kFamily3, 16, 1), "CC00161"},
        {"do f3 17", outputBody(kFamily3, 17, 1), "CC01011"},
        {"do f3 145", outputBody(kFamily3, 145, 1), std::nullopt},
        {"alarm f1 9", alarmBody(kFamily1, 9), "JF9"},
        {"alarm f2 7", alarmBody(kFamily2, 7), std::nullopt},
        {"alarm f3", alarmBody(kFamily3, 6), "JE06"},
    };
    // The comparison covers the empty value too, so a body where none is expected fails just like
    // a wrong one.
    for (const Case& c : cases)
        EXPECT_EQ(c.body, c.expected) << c.what;
}

// An emergency takes two commands, one for the doors and one for the alarm, and they are built
// together or not at all.
TEST(DeviceCommandsRemote, EmergencyAndReleaseOfAllDoors)
{
    const std::string group3Mask = "1010000000000000";
    const std::optional<CommandPair> family2 = emergencyBodies(kFamily2, 1, group3Mask, 2);
    ASSERT_TRUE(family2);
    // Family 2 sends only the first four characters of the mask: the 1 from the argument and then
    // "1010".
    EXPECT_EQ(family2->first, "JB11010");
    EXPECT_EQ(family2->second, "JF2");
    const std::optional<CommandPair> family3 = emergencyBodies(kFamily3, 0, group3Mask, 3);
    ASSERT_TRUE(family3);
    // Family 3 sends all 16 characters of the mask, here after a 0.
    EXPECT_EQ(family3->first, "JB0" + group3Mask);
    EXPECT_EQ(family3->second, "JE03");
    // Family 1 switches only the door of channel position 1; a mask without it sends nothing.
    EXPECT_FALSE(emergencyBodies(kFamily1, 1, "0100000000000000", 1));
    // The only door in this mask is at position 5, beyond the four that family 2 sends, so there
    // would be nothing to switch.
    EXPECT_FALSE(emergencyBodies(kFamily2, 1, "0000100000000000", 1));
    // The mask is usable here; it is the 2 in the second argument that is refused.
    EXPECT_FALSE(emergencyBodies(kFamily2, 2, group3Mask, 1));

    // The release is the pair of the local command and alarm 0, written with the family's own
    // width: "JF0" for family 2, "JE00" for family 3.
    const std::optional<CommandPair> release = localAllBodies(kFamily2);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->first, "JD");
    EXPECT_EQ(release->second, "JF0");
    EXPECT_EQ(localAllBodies(kFamily3)->second, "JE00");
    EXPECT_FALSE(localAllBodies(kType5));
}

// The fixed-width fields from which the card commands are put together. Numbers get zeros on the
// left, names blanks on the right, and the long code dashes on the right.
TEST(DeviceCommandsCards, FieldEncodings)
{
    EXPECT_EQ(card10("123"), "0000000123");
    // A number that is too long loses its leading digits: of the twelve digits the last ten stay.
    // Two cards that differ only in front of those give the same field.
    EXPECT_EQ(card10("123456789012"), "3456789012");
    EXPECT_EQ(card16("42"), "0000000000000042");
    EXPECT_EQ(name16("Ann"), "Ann             ");
    // Names are cut at the other end and keep their first 16 characters.
    EXPECT_EQ(name16("A name longer than sixteen"), "A name longer th");
    EXPECT_EQ(code4("7"), "0007");
    EXPECT_EQ(code10("12"), "12--------");
    // Tabs count as blank as well. A blank name decides whether the R model's card write gets a
    // name field at all.
    EXPECT_TRUE(isBlankName("  \t"));
    EXPECT_FALSE(isBlankName(" x "));
}

// Covers the card commands with the limits on both sides: entry numbers, application sets and
// states that still pass, and the first values that do not.
TEST(DeviceCommandsCards, BodiesAndRangesByFamily)
{
    // One entry with every field filled, to show which fields each family takes: type 5 sends only
    // the entry number, the card and the name, family 1 leaves the name out.
    CardEntry full;
    full.statusDigit = 1;
    full.card = "123";
    full.name = "Ann";
    full.applicationSet = 2;
    full.apbState = 1;
    full.code = "77";
    struct Case {
        const char* what;
        Body body;
        Body expected;
    };
    // "HA0003", "0000000123", "2", "0077", "1" is the full write of family 1: entry, card,
    // application set, code and a digit. The short write has fixed values there, "1", "0000", "1".
    // Entry numbers of family 2 are padded to four digits with version 4 and to seven with version
    // 5; 12345 keeps its five digits in version 4. Letters change meaning between families: "HD"
    // alone deletes all cards on family 1, while family 3 uses HD with an entry and a digit to set
    // a card's status.
    const std::vector<Case> cases = {
        {"set f1", setCardDataBody(kF1, 7, "123", "x"), "HA00070000000123100001"},
        {"set f1 2001", setCardDataBody(kF1, 2001, "123", ""), std::nullopt},
        {"set f1 long card", setCardDataBody(kF1, 1, "98765432101", ""), "HA00018765432101100001"},
        {"set f2 v4", setCardDataBody(kF2v4, 12345, "1", ""), "HA12345000000000000000101000000"},
        {"set f2 v5", setCardDataBody(kF2v5, 12, "1", ""), "HA0000012000000000000000101000000"},
        {"set f2 r blank name", setCardDataBody(kF2r, 1, "1", "  "), "HA0001000000000000000101000000"},
        {"set f2 r name", setCardDataBody(kF2r, 1, "1", "Bo"), "HA0001000000000000000101000000Bo              "},
        {"set f2 63001", setCardDataBody(kF2v5, 63001, "1", ""), std::nullopt},
        {"set f3", setCardDataBody(kF3, 5, "12345678901", "Ann"), "HB0000051001" "2345678901" "----------0" "Ann             "},
        {"set t5", setCardDataBody(kT5, 250, "9", "Ann"), "HA000250" "0000000000000009" "Ann             "},
        {"set t5 251", setCardDataBody(kT5, 251, "9", "Ann"), std::nullopt},
        {"set 31", setCardDataBody(DeviceProfile{31}, 1, "9", ""), std::nullopt},
        {"all f1", setCardDataAllBody(kF1, 3, full), "HA0003000000012320077" "1"},
        {"all f1 set 5", setCardDataAllBody(kF1, 3, CardEntry{0, "1", "", 5, 0, ""}), std::nullopt},
        {"all f2 r", setCardDataAllBody(kF2r, 3, full), "HA0003" "0000000000000123" "020" "0077" "1" "Ann             "},
        {"all f2 apb 3", setCardDataAllBody(kF2v4, 3, CardEntry{0, "1", "", 1, 3, ""}), std::nullopt},
        {"all f3", setCardDataAllBody(kF3, 3, full), "HB0000031002" "0000000123" "77--------" "1" "Ann             "},
        {"all t5", setCardDataAllBody(kT5, 3, full), "HA000003" "0000000000000123" "Ann             "},
        {"get f1", getCardDataBody(kF1, 2000), "HA2000"},
        {"get f2 v5", getCardDataBody(kF2v5, 1), "HB0000001"},
        {"get f3", getCardDataBody(kF3, 1234567), "HB1234567"},
        {"get t5", getCardDataBody(kT5, 9), "HA000009"},
        {"apb f2 entry 0", setCardApbBody(kF2v4, 0, 2), "DE2"},
        {"apb f2 entry -1", setCardApbBody(kF2v4, -1, 2), std::nullopt},
        {"apb f2 v4 10000", setCardApbBody(kF2v4, 10000, 1), std::nullopt},
        {"apb f2 v5 10000", setCardApbBody(kF2v5, 10000, 1), "HI00100001"},
        {"apb f3", setCardApbBody(kF3, 0, 1), "HI0000001"},
        {"apb f1", setCardApbBody(kF1, 1, 1), std::nullopt},
        {"status f1", setCardStatusBody(kF1, 12, 1), "HB00121"},
        {"status f2", setCardStatusBody(kF2v4, 12, 0), "HC00120"},
        {"status f3", setCardStatusBody(kF3, 12, 1), "HD0000121"},
        {"status 2", setCardStatusBody(kF3, 12, 2), std::nullopt},
        {"appset f2", setCardAppSetBody(kF2v5, 12, 64), "HG000001264"},
        {"appset f2 65", setCardAppSetBody(kF2v5, 12, 65), std::nullopt},
        {"appset f3", setCardAppSetBody(kF3, 12, 250), "HE000012250"},
        {"all apb f2", setAllCardApbBody(kFamily2, 1), "DE1"},
        {"all apb f3", setAllCardApbBody(kFamily3, 0), "HL0"},
        {"delete f1", cardDeleteBody(kF1, 2000), "HC2000"},
        {"delete f2", cardDeleteBody(kF2v4, 5), "HJ0005"},
        {"delete f3", cardDeleteBody(kF3, 5), "HJ000005"},
        {"delete t5", cardDeleteBody(kT5, 5), "HC000005"},
        {"delete all f1", allCardDeleteBody(kFamily1), "HD"},
        {"delete all f3", allCardDeleteBody(kFamily3), "HK"},
        {"delete all 101", allCardDeleteBody(101), std::nullopt},
    };
    // For family 2 the entry number 0 of the single-card apb command gives "DE2", the form that
    // addresses all cards, while family 3 writes it out as entry 000000.
    for (const Case& c : cases)
        EXPECT_EQ(c.body, c.expected) << c.what;
    // Entry 0 is refused by every profile listed here, so a delete cannot turn into a command for
    // all cards the way the apb command does.
    for (const DeviceProfile& device : {kF1, kF2v4, kF2v5, kF3, kT5})
        EXPECT_FALSE(cardDeleteBody(device, 0)) << device.deviceTypeNo;
}

// A card field with a control byte would end the frame early and make the rest a frame of its
// own (a name "\r\x01" "0003HK\x02" "588C\r" carries a whole "delete all cards"); a card
// number is digits only. Such fields build no body for any family; printable names, accented
// letters of the host's code page included, go out as they are.
TEST(DeviceCommandsCards, FieldsThatCouldBreakTheFrameBuildNoBody)
{
    // The literal is split after each control byte because a hex escape takes in every hex digit
    // that follows: "\x01" directly followed by 0003 would be read as one single number.
    const std::string injected = std::string("\r\x01") + "0003HK\x02" + "588C\r";
    struct Case {
        const char* what;
        const char* card;
        std::string name;
        std::string code;
        bool sent;
    };
    // The last column tells whether the full write may be built. An empty card number passes, as
    // it contains nothing but digits; a sign, a blank or a letter does not.
    const std::vector<Case> cases = {
        {"plain", "1002", "Ann", "77", true},
        {"accents and punctuation", "1002", "Jos\xe9 O'Neil-\xb3\xaf", "7-7", true},
        {"empty card number", "", "Ann", "", true},
        {"frame in the name", "1002", injected, "", false},
        {"carriage return in the name", "1002", "Ann\r", "", false},
        {"line feed in the name", "1002", "Ann\n", "", false},
        {"record separator in the name", "1002", "A\x1e" "nn", "", false},
        {"tab in the name", "1002", "A\tnn", "", false},
        {"unit separator in the code", "1002", "Ann", "7\x1f", false},
        {"carriage return in the code", "1002", "Ann", "77\r", false},
        {"letter in the card number", "12A4", "Ann", "", false},
        {"minus sign", "-5", "Ann", "", false},
        {"blank in the card number", "10 02", "Ann", "", false},
        {"separator in the card number", "10\x1c" "02", "Ann", "", false},
        {"carriage return after the card number", "1002\r", "Ann", "", false},
    };
    // Each case runs against each profile, as the layouts differ. The R model is among them
    // because its short write carries the name, which the other family 2 profiles leave out.
    for (const DeviceProfile& device : {kF1, kF2v4, kF2r, kF3, kT5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", type " + std::to_string(device.deviceTypeNo));
            // The order is status digit, card, name, application set, apb state, code. The three
            // numbers are 1, which every family accepts, so only the texts can be the reason for a
            // refusal.
            const CardEntry entry{1, c.card, c.name, 1, 1, c.code};
            const Body body = setCardDataBody(device, 2, c.card, c.name);
            const Body all = setCardDataAllBody(device, 2, entry);
            // The code goes only into the full write.
            const bool codeFault = !c.sent && c.code.find_first_of("\r\x1f") != std::string::npos;
            // A bad name is refused even for family 1, whose body does not contain the name. The
            // check of the fields thus does not depend on the layout.
            EXPECT_EQ(body.has_value(), c.sent || codeFault);
            EXPECT_EQ(all.has_value(), c.sent);
            for (const Body& b : {body, all}) {
                if (b) {
                    // Looks at the finished body and not at the input, so a control byte added
                    // while the body is put together would be found as well.
                    EXPECT_EQ(b->find_first_of(std::string("\x01\x02\r\n", 4)), std::string::npos) << *b;
                }
            }
        }
    }
    const Body accented = setCardDataBody(kF3, 2, "1002", "Jos\xe9");
    ASSERT_TRUE(accented);
    // The accented letter is one byte here, so four bytes of name and twelve blanks fill the
    // 16-byte field. With a two-byte encoding the padding would be one blank shorter.
    EXPECT_EQ(accented->substr(accented->size() - 16), "Jos\xe9            ");
}

// A reply that is too short is refused as a whole, so no card number is made from a part of it.
TEST(DeviceCommandsCards, ReadCardRepliesAreCheckedForLength)
{
    // Four leading digits, the card in ten, eleven further digits and the name in 16 make 41
    // characters. One character less is already refused.
    const std::string family3 = "0001" "0000000123" "00000000000" "Ann             ";
    ASSERT_EQ(family3.size(), 41u);
    const std::optional<CardReading> reading = decodeCardData(kFamily3, family3);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->cardNumber, "0000000123");
    // The name comes back with its padding; trimming is left to the caller.
    EXPECT_EQ(reading->name, "Ann             ");
    EXPECT_FALSE(decodeCardData(kFamily3, family3.substr(0, 40)));
    EXPECT_EQ(decodeCardData(kFamily1, "0000000042")->cardNumber, "0000000042");
    EXPECT_FALSE(decodeCardData(kFamily1, "000000004"));
    EXPECT_FALSE(decodeCardData(kFamily2, "000000000000004"));
    EXPECT_FALSE(decodeCardData(kType5, std::string(31, '0')));
    EXPECT_FALSE(decodeCardData(kFamily1, ""));
}

// Each field is checked against its own range: the year 2099 passes and 2100 does not, and month 0
// and hour 24 are refused.
TEST(DeviceCommandsClock, SetClockBodies)
{
    EXPECT_EQ(setClockBody(kFamily1, {2099, 12, 31, 23, 59, 59}), "AA20991231235959");
    // There is no check against the calendar, so the 31st of February goes out as it was given.
    EXPECT_EQ(setClockBody(kFamily3, {2008, 2, 31, 0, 0, 0}), "AA20080231000000");
    EXPECT_EQ(setClockBody(kFamily2, {2008, 2, 1, 0, 0, 0}), "AA20080201000000");
    EXPECT_FALSE(setClockBody(kFamily1, {2100, 1, 1, 0, 0, 0}));
    EXPECT_FALSE(setClockBody(kFamily1, {2008, 0, 1, 0, 0, 0}));
    EXPECT_FALSE(setClockBody(kFamily1, {2008, 1, 1, 24, 0, 0}));
    EXPECT_FALSE(setClockBody(31, {2008, 1, 1, 0, 0, 0}));
}

// The reply has 15 characters: 14 for date and time and one more that is not part of the fields.
// Without that last one the reply is refused.
TEST(DeviceCommandsClock, ReadClockReplies)
{
    EXPECT_FALSE(decodeClock("20081124052737"));
    const std::optional<ClockReading> reading = decodeClock("200811240527379");
    ASSERT_TRUE(reading);
    // Counts the fields converted from the left, so 6 means a complete date and time.
    EXPECT_EQ(reading->converted, 6);
    EXPECT_EQ(reading->fields, (ClockFields{2008, 11, 24, 5, 27, 37}));
    const std::optional<ClockReading> broken = decodeClock("2008112x0527379");
    // A bad digit does not make the result empty. Year and month are read, the day "2x" stops the
    // conversion, and converted is 2. Callers have to look at that count before they use the later
    // fields.
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->converted, 2);
    EXPECT_EQ(broken->fields[1], 11);
}

// The model text comes back in capitals, and the version is taken from the digit behind a V or an
// R.
TEST(DeviceCommandsClock, VersionReplies)
{
    struct Case {
        const char* reply;
        const char* model;
        bool found;
        int digit;
        int protocol;
        bool rModel;
    };
    // "KM-R3" gives version 3 and the R model. When the letter is followed by no digit, or by
    // nothing at all as in "KM-V", it counts as found with digit 0, and the protocol falls back to
    // 4, just as when there is no such letter.
    const std::vector<Case> cases = {
        {"km-300 v5.1", "KM-300 V5.1", true, 5, 5, false},
        {"KM-R3", "KM-R3", true, 3, 3, true},
        {"KM VA", "KM VA", true, 0, 4, false},
        {"KM-300", "KM-300", false, 0, 4, false},
        {"KM-V", "KM-V", true, 0, 4, false},
    };
    for (const Case& c : cases) {
        const VersionReading reading = decodeVersion(c.reply);
        EXPECT_EQ(reading.modelText, c.model) << c.reply;
        EXPECT_EQ(reading.found, c.found) << c.reply;
        EXPECT_EQ(reading.versionDigit, c.digit) << c.reply;
        EXPECT_EQ(reading.protocolVersion, c.protocol) << c.reply;
        EXPECT_EQ(reading.rModel, c.rModel) << c.reply;
    }
}

// Remove and Keep tell whether a read also takes the record out of the controller. Keep needs a
// command of its own, so family 1, which has none, gets no body.
TEST(DeviceCommandsEvents, CommandsByFamily)
{
    EXPECT_EQ(readEventBody(kF1, EventRead::Remove), "IA");
    // Version 5 of family 2 has a separate command for reading without removing; version 4 sends
    // the same "IA" for Keep.
    EXPECT_EQ(readEventBody(kF2v5, EventRead::Keep), "IM");
    EXPECT_EQ(readEventBody(kF2v4, EventRead::Keep), "IA");
    EXPECT_FALSE(readEventBody(kF1, EventRead::Keep));
    // The acknowledgement repeats the seven characters of the record's sequence. A sequence of
    // another length is refused, as it cannot name a record.
    EXPECT_EQ(acknowledgeEventBody(kF2v5, "ABCDEFG"), "INABCDEFG");
    EXPECT_FALSE(acknowledgeEventBody(kF2v5, "ABC"));
    // Family 3 needs no sequence. Its acknowledgement is the same "IB" that deletes one record.
    EXPECT_EQ(acknowledgeEventBody(kF3, ""), "IB");
    EXPECT_EQ(previousEventBody(kFamily3, 12), "IF000012");
    EXPECT_FALSE(previousEventBody(kFamily2, 12));
    EXPECT_EQ(deleteOneEventBody(kFamily3), "IB");
    EXPECT_EQ(deleteAllEventsBody(kFamily3), "IE");
    // "ID" deletes all records on type 5 but only counts them on family 3. A wrong type here would
    // cost the stored records.
    EXPECT_EQ(deleteAllEventsBody(kType5), "ID");
    // Counting: "ID" would delete a type-2 controller's records, so nothing is sent.
    EXPECT_FALSE(eventCountBody(kFamily2));
    EXPECT_FALSE(eventCountBody(kFamily1));
    EXPECT_EQ(eventCountBody(kFamily3), "ID");
    EXPECT_EQ(eventCountBody(kType5), "IG");
    // A reply with a wrong character or a wrong length counts as 0, so a count of 0 does not tell
    // an empty controller from an unreadable reply.
    EXPECT_EQ(decodeEventCount(kFamily3, "000042"), 42);
    EXPECT_EQ(decodeEventCount(kType5, "00x042"), 0);
    EXPECT_EQ(decodeEventCount(kType5, "042"), 0);
}

namespace {

// One record as the controller sends it, and what must come out. The fields from event on matter
// only when accepted is true.
struct EventCase {
    const char* what;
    DeviceProfile device;
    EventRead mode;
    std::string body;
    bool accepted;
    int event;
    int door;
    std::uint32_t card;
    int extra;
    std::string sequence;
    int reader;
};

} // namespace

// The length of a record decides first whether it is accepted and how it is split; the letter and
// the code then give event, door and reader. An unknown code does not refuse the record, it only
// leaves the event at 0.
TEST(DeviceCommandsEvents, RecordsDecodeByFamily)
{
    // The 14 digits of date and time that the records share, wherever they stand in the layout.
    const std::string when = "20081124052737";
    // Family 1 has 14 + 4 + 2 = 20 characters, and code 25 drops the card although the record has
    // one. The long IM form is 1 + 14 + 7 + 1 + 1 + 2 + 1 + 7 = 34 characters, the short one 31;
    // 32 is accepted with the time only, 30 is refused. The 27 characters of IA count only for
    // Keep. In family 3 a dash gives extra -1, a card of 3000000000 needs the unsigned type, and
    // 9999999999 does not fit 32 bits and becomes 0. Type 5 turns digit 2 into event 12.
    const std::vector<EventCase> cases = {
        {"f1 code 22", kF1, EventRead::Remove, when + "1234" + "22", true, 23, 1, 1234, 0, "", 0},
        {"f1 code 25", kF1, EventRead::Remove, when + "1234" + "25", true, 22, 1, 0, 0, "", 0},
        {"f1 code 41", kF1, EventRead::Remove, when + "0000" + "41", true, 51, 1, 0, 0, "", 0},
        {"f1 code 91", kF1, EventRead::Remove, when + "0000" + "91", true, 91, 0, 0, 0, "", 0},
        {"f1 code 99", kF1, EventRead::Remove, when + "1234" + "99", true, 0, 0, 0, 0, "", 0},
        {"f1 short", kF1, EventRead::Remove, when + "12345", false, 0, 0, 0, 0, "", 0},
        {"im B reader 6", kF2v5, EventRead::Remove, "6" + when + "0001234" + "B" + "0" + "00" + "1" + "ABCDEFG", true,
         21, 2, 1234, 6, "ABCDEFG", 6},
        {"im C point 3", kF2v5, EventRead::Keep, "1" + when + "0000" + "C" + "0" + "03" + "5" + "SEQ0001", true,
         47, 20, 0, 0, "SEQ0001", 4},
        {"im A reader 0", kF2v5, EventRead::Remove, "0" + when + "0042" + "A" + "0" + "01" + "1" + "SEQ0001", true,
         0, 0, 42, 1, "SEQ0001", 0},
        {"im B code 2", kF2v5, EventRead::Remove, "2" + when + "1234" + "B" + "0" + "00" + "2" + "SEQ0001", true,
         22, 2, 34, 2, "SEQ0001", 2},
        {"im other length", kF2v5, EventRead::Remove, "2" + when + std::string(17, '9'), true, 0, 0, 0, 0, "", 0},
        {"im short", kF2v5, EventRead::Remove, "2" + when + std::string(15, '9'), false, 0, 0, 0, 0, "", 0},
        {"ia 24 E", kF2v4, EventRead::Remove, "5" + when + "0000" + "E" + "0" + "00" + "2", true, 32, 1, 0, 0, "", 5},
        {"ia 27 kept G", kF2v4, EventRead::Keep, "1" + when + "0000000" + "G" + "0" + "00" + "3", true, 103, 0, 0, 0, "", 0},
        {"ia 27 removed", kF2v4, EventRead::Remove, "1" + when + "0000000" + "A" + "0" + "00" + "1", false, 0, 0, 0, 0, "", 0},
        {"f3 dash", kF3, EventRead::Remove, "02" + when + "0000001234" + "11" + "-", true, 11, 2, 1234, -1, "", 0},
        {"f3 unsigned card", kF3, EventRead::Remove, "02" + when + "3000000000" + "11" + "7", true, 11, 2, 3000000000u, 7, "", 0},
        {"f3 card above 32 bits", kF3, EventRead::Remove, "02" + when + "9999999999" + "11" + "7", true, 11, 2, 0, 7, "", 0},
        {"f3 28 chars", kF3, EventRead::Remove, "02" + when + "0000001234" + "11", false, 0, 0, 0, 0, "", 0},
        {"t5 digit 2", kT5, EventRead::Remove, when + "000077" + "xxxx" + "2", true, 12, 0, 77, 0, "", 0},
        {"t5 keep", kT5, EventRead::Keep, when + "000077" + "xxxx" + "2", false, 0, 0, 0, 0, "", 0},
        {"module type", DeviceProfile{101}, EventRead::Remove, when + "000077" + "xxxx" + "2", false, 0, 0, 0, 0, "", 0},
    };
    for (const EventCase& c : cases) {
        const std::optional<EventRecord> record = decodeEvent(c.device, c.mode, c.body);
        // Ends the test on a mismatch, so the record is never read below when it is missing.
        ASSERT_EQ(record.has_value(), c.accepted) << c.what;
        if (!record)
            continue;
        // The time is checked for every accepted row, also for those whose other fields stay at 0.
        EXPECT_EQ(record->year, 2008) << c.what;
        EXPECT_EQ(record->month, 11) << c.what;
        EXPECT_EQ(record->second, 37) << c.what;
        EXPECT_EQ(record->event, c.event) << c.what;
        EXPECT_EQ(record->door, c.door) << c.what;
        EXPECT_EQ(record->card, c.card) << c.what;
        EXPECT_EQ(record->extra, c.extra) << c.what;
        EXPECT_EQ(record->sequence, c.sequence) << c.what;
        EXPECT_EQ(record->reader, c.reader) << c.what;
    }
}

// The record has the right 29 characters for family 3 and is therefore not refused. The day "x4"
// stops the decoding: door and month from before it are kept, while card and event stay 0 although
// their digits are good. Only complete tells this apart from a real record with zeros.
TEST(DeviceCommandsEvents, AFieldThatIsNotANumberEndsTheDecoding)
{
    const std::optional<EventRecord> record = decodeEvent(kF3, EventRead::Remove, "02200811x4052737000000123411-");
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->complete);
    EXPECT_EQ(record->door, 2);
    EXPECT_EQ(record->month, 11);
    EXPECT_EQ(record->day, 0);
    EXPECT_EQ(record->event, 0);
    EXPECT_EQ(record->card, 0u);
}

// Earlier records of family 3 have 28 characters, without the last one of a current record: 2 for
// the door, 14 for the time, 10 for the card and 2 for the event. The lengths are not
// interchangeable, as 29 is refused here and 28 is refused by decodeEvent.
TEST(DeviceCommandsEvents, EarlierRecords)
{
    const std::optional<EventRecord> family3 = decodePreviousEvent(kFamily3, "0320081124052737000000123412");
    ASSERT_TRUE(family3);
    EXPECT_EQ(family3->door, 3);
    EXPECT_EQ(family3->card, 1234u);
    EXPECT_EQ(family3->event, 12);
    EXPECT_FALSE(decodePreviousEvent(kFamily3, "03200811240527370000001234121"));
    // Type 5 uses the same 25 characters for both kinds of record, and digit 1 becomes event 11.
    EXPECT_EQ(decodePreviousEvent(kType5, "20081124052737000077xxxx1")->event, 11);
    EXPECT_FALSE(decodePreviousEvent(kFamily2, "20081124052737000077xxxx1"));
}
