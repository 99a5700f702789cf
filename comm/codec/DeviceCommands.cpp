/*
 * Builds the command texts for door controllers and decodes what they answer. The spelling of a
 * command depends on the controller family, so the builders turn the device type into a family
 * through familyOf, test arguments against the ranges of that family and join fixed-width fields;
 * an empty optional means there is no command to send. Event replies enter through decodeEvent or
 * decodePreviousEvent, which pick a record decoder by family and length. No state is kept between
 * calls, but results feed later ones: decodeVersion yields the protocol version and R-model flag a
 * DeviceProfile carries, and the sequence of an "IM" record goes back through
 * acknowledgeEventBody.
 */
#include "DeviceCommands.h"
#include "DeviceFrame.h"

#include <algorithm>
#include <cctype>

namespace qz::device {

namespace {

// A whole number as decimal text, zero-padded to at least width digits ("%0Nd").
std::string padded(long long value, int width)
{
    // The sign is taken off first and counts towards the width, so -5 at width 4 becomes "-005".
    // Callers pass int values, which negate without overflow as long long.
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    const std::size_t wanted = std::size_t(std::max(width - (negative ? 1 : 0), 0));
    // Zeros are only added, never digits cut: a value longer than width comes out longer and would
    // shift the fields after it. That is why builders test ranges before calling this.
    if (digits.size() < wanted)
        digits.insert(0, wanted - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

std::string digit(int value)
{
    return std::to_string(value);
}

// Both bounds are inclusive.
bool within(int value, int lowest, int highest)
{
    return value >= lowest && value <= highest;
}

// Last count characters of text padded on the left with fill.
std::string rightPart(std::string_view text, std::size_t count, char fill)
{
    // The fill goes in front in full, so the joined text has at least count characters and the
    // substr below cannot start out of range. With count 4 and fill '0', "12" gives "000012" and
    // then "0012", while "123456" keeps "3456".
    std::string full(count, fill);
    full.append(text);
    return full.substr(full.size() - count);
}

// First count characters of text padded on the right with fill.
std::string leftPart(std::string_view text, std::size_t count, char fill)
{
    // Mirror of rightPart: the surplus is cut at the end, so "12" at count 10 with '-' gives
    // "12--------".
    std::string full(text);
    full.append(count, fill);
    return full.substr(0, count);
}

// Family 2 writes card entry numbers with seven digits from protocol version 5 on.
bool sevenDigitEntries(const DeviceProfile& device)
{
    return device.protocolVersion >= 5;
}

// The card entry text of a family-2 command, or nothing when the entry is out of range.
std::optional<std::string> family2Entry(const DeviceProfile& device, int entry)
{
    // Entries count from 1. The width depends on the protocol version: entry 25 is "0000025" from
    // version 5 on and "0025" below it.
    if (!within(entry, 1, 63000))
        return std::nullopt;
    return padded(entry, sevenDigitEntries(device) ? 7 : 4);
}

// The card entry text of a card command: the entry number in its family's width, or nothing
// when the entry is outside the family's range or the family keeps no cards.
std::optional<std::string> cardEntryText(const DeviceProfile& device, int entry)
{
    // Each family has its own width and range, and the card builders rely on an empty result here
    // to refuse the whole command. Entry 250 is the last one type 5 accepts and is written
    // "000250".
    switch (familyOf(device.deviceTypeNo)) {
    case Family::One:
        return within(entry, 1, 2000) ? std::optional<std::string>(padded(entry, 4)) : std::nullopt;
    case Family::Two:
        return family2Entry(device, entry);
    case Family::Three:
        return entry >= 1 ? std::optional<std::string>(padded(entry, 6)) : std::nullopt;
    case Family::Five:
        return within(entry, 1, 250) ? std::optional<std::string>(padded(entry, 6)) : std::nullopt;
    case Family::Other:
        break;
    }
    return std::nullopt;
}

// Decimal digits of a field; nothing when the field is empty or holds anything else.
std::optional<std::uint64_t> decimal(std::string_view field)
{
    // Eighteen digits stay below the limit of 64 bits, so the loop needs no overflow test. Signs
    // and blanks are refused like any other character that is not a digit.
    if (field.empty() || field.size() > 18)
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

// Reads fields of a record in order, at 1-based positions, until one is not a number.
class FieldReader {
public:
    // The body is only viewed and the record only referenced, so both must outlive the reader. The
    // record's complete flag doubles as the reader's stop flag.
    explicit FieldReader(std::string_view body, EventRecord& record)
        : m_body(body)
        , m_record(record)
    {
    }

    // Stores the field at positions first..last into target; false (and the record marked
    // incomplete) once a field is not a number.
    template <typename T>
    bool read(std::size_t first, std::size_t last, T& target, std::uint64_t highest = 0x7FFFFFFF)
    {
        // A failure is sticky: after one bad field the later reads do nothing, so the record keeps
        // the values stored before it and defaults after it.
        if (!m_record.complete)
            return false;
        const std::optional<std::uint64_t> value = decimal(field(first, last));
        // The default limit keeps the value inside an int. A 32-bit card number needs the wider
        // limit passed in by decodeFamily3Record. The target is left untouched when the test
        // fails.
        if (!value || *value > highest) {
            m_record.complete = false;
            return false;
        }
        target = static_cast<T>(*value);
        return true;
    }

    // Positions are 1-based and inclusive, so field(15, 18) is four characters from offset 14. The
    // caller must have checked the body length, because substr throws when the start lies past the
    // end.
    std::string_view field(std::size_t first, std::size_t last) const
    {
        return m_body.substr(first - 1, last - first + 1);
    }

    // Takes 14 characters from yearAt: four for the year, then two each for month, day, hour,
    // minute and second. The && chain stops at the first bad field; the values are not tested
    // against calendar ranges.
    bool readDateTime(std::size_t yearAt)
    {
        return read(yearAt, yearAt + 3, m_record.year) && read(yearAt + 4, yearAt + 5, m_record.month)
            && read(yearAt + 6, yearAt + 7, m_record.day) && read(yearAt + 8, yearAt + 9, m_record.hour)
            && read(yearAt + 10, yearAt + 11, m_record.minute) && read(yearAt + 12, yearAt + 13, m_record.second);
    }

private:
    std::string_view m_body;
    EventRecord& m_record;
};

// Family 1: the device event code gives the event, the door and whether the card is read.
std::optional<EventRecord> decodeFamily1Event(std::string_view body)
{
    // The date and time fill positions 1 to 14, the card 15 to 18 and the code 19 to 20, so 20
    // characters are the least that can be read. Longer bodies are accepted and their tail is not
    // looked at.
    if (body.size() < 20)
        return std::nullopt;
    EventRecord record;
    FieldReader reader(body, record);
    int code = 0;
    // The code is read before the card that precedes it in the body, since the code decides
    // whether the card field is read at all. A bad field returns the record with complete false
    // and event 0, not an empty optional.
    if (!reader.readDateTime(1) || !reader.read(19, 20, code))
        return record;
    bool cardEvent = false;
    // Device codes and event numbers overlap without matching: device code 22 becomes event 23,
    // while event 22 comes from device code 25. A code with no case leaves event, door and card at
    // 0 with complete still true.
    switch (code) {
    case 11: case 12: case 21:
        record.event = code;
        cardEvent = true;
        break;
    case 22: case 23: case 24:
        record.event = code == 22 ? 23 : code == 23 ? 24 : 27;
        cardEvent = true;
        break;
    case 25:
        record.event = 22;
        break;
    case 31: case 32: case 40: case 42: case 46: case 47: case 48:
        record.event = code;
        break;
    case 41: case 43: case 44:
        record.event = code == 41 ? 51 : code == 43 ? 52 : 53;
        break;
    case 45: case 49:
        record.event = code == 45 ? 49 : 50;
        break;
    case 91: case 92:
        record.event = code;
        break;
    default:
        break;
    }
    // Door 1 is filled in because these records have no door field. Events 91 and 92 and unmapped
    // codes keep door 0.
    if (record.event != 0 && record.event != 91 && record.event != 92)
        record.door = 1;
    // The result is not tested: a card field that is not a number clears complete, but the event
    // and door already found stay in the record.
    if (cardEvent)
        reader.read(15, 18, record.card);
    return record;
}

// Type-2 record layouts by length: where the card text, kind letter, point and kind code sit
// and whether a sequence text follows.
struct Type2Layout {
    // All positions are 1-based, so code that indexes the body directly subtracts one.
    std::size_t cardFirst, cardLast, letterAt, pointAt, codeAt, sequenceAt;
};

// The long layout has a seven-digit card instead of four, which moves every later position by
// three: the letter from 20 to 23, the code from 24 to 27. The sequence takes the last seven
// characters, giving record lengths of 31 and 34, or 24 and 27 without it.
constexpr Type2Layout kShortCardLayout{16, 19, 20, 22, 24, 25};
constexpr Type2Layout kLongCardLayout{16, 22, 23, 25, 27, 28};

// A reader above 4 serves doors 1..4 again (readers 5..8); outside 1..4 the event is void.
void foldDoor(EventRecord& record, int readerNo)
{
    // Reader 6 gives door 2. Readers 0 and 9 give doors 0 and 5, which void the event; the callers
    // set the event first, so this must run after that assignment.
    record.door = readerNo > 4 ? readerNo - 4 : readerNo;
    if (record.door < 1 || record.door > 4)
        record.event = 0;
}

// Maps a type-2 record's kind letter and code to the event, door, card and extra.
void mapType2Kind(EventRecord& record, char letter, int code, int readerNo, int point, int units,
                  std::string_view cardText, EventRead mode)
{
    // Card text that is not a number, or does not fit 32 bits, becomes card 0 instead of an error,
    // because "IM" records tolerate bad fields.
    const auto cardOf = [](std::string_view text) {
        const std::optional<std::uint64_t> value = decimal(text);
        return value && *value <= 0xFFFFFFFFu ? std::uint32_t(*value) : 0u;
    };
    // Within each letter a code outside its range gives event 0, while the other fields are still
    // filled. An unknown letter leaves the record with its time only.
    switch (letter) {
    case 'A':
        // Codes 1 to 6 become events 11 to 16, and the last digit of the point field is handed on
        // as extra.
        record.event = within(code, 1, 6) ? 10 + code : 0;
        record.card = cardOf(cardText);
        record.extra = units;
        record.reader = readerNo;
        foldDoor(record, readerNo);
        break;
    case 'B':
        record.event = within(code, 1, 7) ? 20 + code : 0;
        // Code 2 carries its number in the last two characters of the card field: "0012" gives
        // card 12 and "3412" gives 12 as well. The text has four or seven characters by layout, so
        // the subtraction cannot go below zero.
        record.card = cardOf(code == 2 ? cardText.substr(cardText.size() - 2) : cardText);
        record.extra = readerNo;
        record.reader = readerNo;
        foldDoor(record, readerNo);
        break;
    case 'C': {
        // The order follows the kind code and is not ascending: code 5 is event 47, code 6 is 50
        // and code 7 is 40.
        static constexpr int events[] = {41, 42, 43, 44, 47, 50, 40, 45};
        record.event = within(code, 1, 8) ? events[code - 1] : 0;
        // Door holds a point number across modules of 16 here, with the point counted from 0:
        // reader digit 1 and point 0 give 17, the channel that outputBody splits into module 1,
        // point 1. foldDoor is not applied, since it would void numbers above 4.
        record.door = readerNo * 16 + point + 1;
        record.reader = point + 1;
        break;
    }
    case 'D':
        // The codes run backwards: 1, 2 and 3 become events 67, 66 and 65.
        record.event = within(code, 1, 3) ? 68 - code : 0;
        record.door = readerNo;
        break;
    case 'E':
        record.event = within(code, 1, 2) ? 30 + code : 0;
        record.reader = readerNo;
        foldDoor(record, readerNo);
        break;
    case 'F':
        record.event = within(code, 1, 2) ? 32 + code : 0;
        record.door = readerNo * 16 + point + 1;
        record.reader = point + 1;
        break;
    case 'G':
        // Events 101 to 105 are reported only to a caller that keeps the record. In Remove mode
        // the event stays 0.
        if (mode == EventRead::Keep)
            record.event = within(code, 1, 5) ? 100 + code : 0;
        break;
    default:
        break;
    }
}

// "IM" records: every field reads as 0 when it is not a number; the layout follows the length.
EventRecord decodeType2ImRecord(std::string_view body, EventRead mode)
{
    EventRecord record;
    // Unlike FieldReader this never clears complete, so one bad field does not stop the rest from
    // being read.
    const auto number = [&](std::size_t first, std::size_t last) {
        const std::optional<std::uint64_t> value = decimal(body.substr(first - 1, last - first + 1));
        return value && *value <= 0x7FFFFFFF ? int(*value) : 0;
    };
    record.year = number(2, 5);
    record.month = number(6, 7);
    record.day = number(8, 9);
    record.hour = number(10, 11);
    record.minute = number(12, 13);
    record.second = number(14, 15);
    // A body of another length has no known layout, so only the date and time are returned. Its
    // sequence stays empty, and acknowledgeEventBody then refuses to build "IN" for it.
    if (body.size() != 31 && body.size() != 34)
        return record;
    const Type2Layout& layout = body.size() == 31 ? kShortCardLayout : kLongCardLayout;
    const int readerNo = number(1, 1);
    const int point = number(layout.pointAt, layout.pointAt + 1);
    // Point and units overlap on purpose: for the characters "12" point is 12 and units is 2.
    const int units = number(layout.pointAt + 1, layout.pointAt + 1);
    const int code = number(layout.codeAt, layout.codeAt);
    mapType2Kind(record, body[layout.letterAt - 1], code, readerNo, point, units,
                 body.substr(layout.cardFirst - 1, layout.cardLast - layout.cardFirst + 1), mode);
    // Kept as text, not as a number, because acknowledgeEventBody sends the same seven characters
    // back.
    record.sequence = std::string(body.substr(layout.sequenceAt - 1, 7));
    return record;
}

// "IA" records below protocol version 5: decoding ends at the first field that is not a number.
EventRecord decodeType2IaRecord(std::string_view body, EventRead mode)
{
    EventRecord record;
    FieldReader reader(body, record);
    // decodeEvent lets only 24 and 27 characters through, so any length but 24 means the long card
    // layout.
    const Type2Layout& layout = body.size() == 24 ? kShortCardLayout : kLongCardLayout;
    int readerNo = 0;
    int point = 0;
    int units = 0;
    int code = 0;
    std::uint32_t card = 0;
    // The card is read here only to check that it is a number; mapType2Kind takes its value from
    // the text again. One bad field therefore leaves the event at 0, with the fields read before
    // it kept.
    const bool readAll = reader.read(1, 1, readerNo) && reader.readDateTime(2)
        && reader.read(layout.cardFirst, layout.cardLast, card) && reader.read(layout.pointAt, layout.pointAt + 1, point)
        && reader.read(layout.pointAt + 1, layout.pointAt + 1, units) && reader.read(layout.codeAt, layout.codeAt, code);
    if (readAll)
        mapType2Kind(record, body[layout.letterAt - 1], code, readerNo, point, units,
                     body.substr(layout.cardFirst - 1, layout.cardLast - layout.cardFirst + 1), mode);
    return record;
}

// Family 3: door, date, time and event code as they stand, the extra digit ("-" for none,
// read as -1) and the card number last, as an unsigned 32-bit value. The earlier-record form
// has no extra digit.
EventRecord decodeFamily3Record(std::string_view body, bool withExtra)
{
    EventRecord record;
    FieldReader reader(body, record);
    // Door is at 1 to 2, date and time at 3 to 16, card at 17 to 26 and event at 27 to 28. The
    // card is left for last so that a bad card number does not cost the event.
    if (!reader.read(1, 2, record.door) || !reader.readDateTime(3) || !reader.read(27, 28, record.event))
        return record;
    if (withExtra) {
        // Index 28 is position 29, which exists only in the 29-character form; the callers check
        // the length that goes with withExtra.
        if (body[28] == '-')
            record.extra = -1;
        else if (!reader.read(29, 29, record.extra))
            return record;
    }
    // Ten digits can exceed 32 bits: 4294967295 is stored, while 4294967296 clears complete and
    // leaves card 0.
    reader.read(17, 26, record.card, 0xFFFFFFFFu);
    return record;
}

// Type 5: date and time, a six-digit card number and the event digit plus 10.
EventRecord decodeType5Record(std::string_view body)
{
    EventRecord record;
    FieldReader reader(body, record);
    int eventDigit = 0;
    // Event digit 3 becomes event 13. Positions 21 to 24 are not read, and the event stays 0 if an
    // earlier field is not a number.
    if (reader.readDateTime(1) && reader.read(15, 20, record.card) && reader.read(25, 25, eventDigit))
        record.event = eventDigit + 10;
    return record;
}

} // namespace

Family familyOf(int deviceTypeNo)
{
    // The builders and decoders choose their spelling by this result, so moving a type to another
    // family changes all its commands at once. An unlisted type gets Other, for which they produce
    // nothing.
    switch (deviceTypeNo) {
    case 1: case 9:
        return Family::One;
    case 2:
        return Family::Two;
    case 3: case 4: case 6: case 7: case 8: case 51: case 81:
        return Family::Three;
    case 5:
        return Family::Five;
    default:
        return Family::Other;
    }
}

std::optional<std::string> openDoorBody(int deviceTypeNo, int channel, int value)
{
    switch (familyOf(deviceTypeNo)) {
    // Family 1 has no channel in this command and ignores the argument. For channel 3 and value
    // 50, type 2 gets "JA30050" and family 3 gets "JA030050".
    case Family::One:
        if (!within(value, 1, 999))
            return std::nullopt;
        return "JA" + padded(value, 3);
    case Family::Two:
    case Family::Three:
        if (!within(channel, 1, 4) || !within(value, 1, 9999))
            return std::nullopt;
        return "JA" + padded(channel, familyOf(deviceTypeNo) == Family::Two ? 1 : 2) + padded(value, 4);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> setDoorBody(int deviceTypeNo, int channel, int mode)
{
    if (!within(mode, 0, 1))
        return std::nullopt;
    switch (familyOf(deviceTypeNo)) {
    case Family::One:
        return "JC" + digit(mode) + "000";
    case Family::Two:
        if (!within(channel, 1, 4))
            return std::nullopt;
        // Channel 3 with mode 1 gives "JC00310000", the same text outputBody builds for type 2 on
        // channel 3: a door is addressed here as a point of module 0.
        return "JC0" + padded(channel, 2) + digit(mode) + "0000";
    case Family::Three:
        if (!within(channel, 1, 4))
            return std::nullopt;
        return "JC" + padded(channel, 2) + digit(mode);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> localDoorBody(int deviceTypeNo)
{
    // The letters belong to the family: "JE" is this command for family 1 but the start of the
    // alarm command for family 3.
    switch (familyOf(deviceTypeNo)) {
    case Family::One:
        return "JE";
    case Family::Two:
    case Family::Three:
        return "JD";
    default:
        return std::nullopt;
    }
}

std::optional<std::string> outputBody(int deviceTypeNo, int channel, int value)
{
    if (!within(value, 0, 1))
        return std::nullopt;
    const Family family = familyOf(deviceTypeNo);
    if (family == Family::One) {
        if (!within(channel, 1, 4))
            return std::nullopt;
        return "JD" + digit(channel) + digit(value);
    }
    if (family != Family::Two && family != Family::Three)
        return std::nullopt;
    // Channel 144 is module 8, point 16, so the module number always fits the single digit type 2
    // has for it.
    if (!within(channel, 1, 144))
        return std::nullopt;
    // Outputs sit on modules of 16 points: channel 17 is module 1, point 1.
    const int module = (channel - 1) / 16;
    const int point = (channel - 1) % 16 + 1;
    // Channel 17 with value 1 becomes "JC10110000" for type 2 and "CC01011" for family 3.
    if (family == Family::Two)
        return "JC" + digit(module) + padded(point, 2) + digit(value) + "0000";
    return "CC" + padded(module, 2) + padded(point, 2) + digit(value);
}

std::optional<std::string> alarmBody(int deviceTypeNo, int value)
{
    // The range differs by family, 0 to 9 for family 1 and 0 to 6 for the others, and family 3
    // writes the value with two digits.
    switch (familyOf(deviceTypeNo)) {
    case Family::One:
        if (!within(value, 0, 9))
            return std::nullopt;
        return "JF" + digit(value);
    case Family::Two:
        if (!within(value, 0, 6))
            return std::nullopt;
        return "JF" + digit(value);
    case Family::Three:
        if (!within(value, 0, 6))
            return std::nullopt;
        return "JE" + padded(value, 2);
    default:
        return std::nullopt;
    }
}

std::optional<CommandPair> localAllBodies(int deviceTypeNo)
{
    // The first body equals that of localDoorBody and the second that of alarmBody with value 0,
    // so a change to either spelling has to be made here too.
    switch (familyOf(deviceTypeNo)) {
    case Family::One:
        return CommandPair{"JE", "JF0"};
    case Family::Two:
        return CommandPair{"JD", "JF0"};
    case Family::Three:
        return CommandPair{"JD", "JE00"};
    default:
        return std::nullopt;
    }
}

std::optional<CommandPair> emergencyBodies(int deviceTypeNo, int state, std::string_view mask, int alarm)
{
    // The mask length is tested first because the substr calls below take up to 16 positions from
    // it.
    if (!within(state, 0, 1) || mask.size() != 16)
        return std::nullopt;
    // Only the positions a family switches count. A mask with its single '1' at position 5 gives
    // nothing for type 2, which looks at four, but gives a command for family 3, which takes all
    // 16.
    const auto anyDoor = [&](std::size_t positions) {
        return mask.substr(0, positions).find('1') != std::string_view::npos;
    };
    switch (familyOf(deviceTypeNo)) {
    case Family::One:
        if (!anyDoor(1))
            return std::nullopt;
        return CommandPair{"JB" + digit(state), "JF" + digit(alarm)};
    case Family::Two:
        if (!anyDoor(4))
            return std::nullopt;
        return CommandPair{"JB" + digit(state) + std::string(mask.substr(0, 4)), "JF" + digit(alarm)};
    case Family::Three:
        if (!anyDoor(16))
            return std::nullopt;
        return CommandPair{"JB" + digit(state) + std::string(mask), "JE" + padded(alarm, 2)};
    default:
        return std::nullopt;
    }
}

std::string card10(std::string_view card)
{
    return rightPart(card, 10, '0');
}

std::string card16(std::string_view card)
{
    return rightPart(card, 16, '0');
}

std::string name16(std::string_view name)
{
    return leftPart(name, 16, ' ');
}

std::string code4(std::string_view code)
{
    return rightPart(code, 4, '0');
}

std::string code10(std::string_view code)
{
    return leftPart(code, 10, '-');
}

bool isBlankName(std::string_view name)
{
    // An empty name counts as blank, because all_of holds for an empty range. The cast keeps bytes
    // above 127 from comparing as negative and passing for blanks.
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

namespace {

// Card fields that may go into a card entry: a card number of digits only, and a name and code
// without control bytes, which would break the frame they travel in. Other bytes (accented
// letters of the host's code page) go to the controller as they are.
bool cardFieldsSound(std::string_view card, std::string_view name, std::string_view code = {})
{
    // An empty card number passes and is later written as all zeros by card10 or card16.
    return std::all_of(card.begin(), card.end(), [](char c) { return c >= '0' && c <= '9'; })
        && isFrameText(name) && isFrameText(code);
}

} // namespace

std::optional<std::string> setCardDataBody(const DeviceProfile& device, int entry, std::string_view card,
                                           std::string_view name)
{
    const std::optional<std::string> entryText = cardEntryText(device, entry);
    if (!entryText || !cardFieldsSound(card, name))
        return std::nullopt;
    // The fixed texts are the extra fields of setCardDataAllBody with set values. "100001" is
    // application set 1, code "0000" and the closing "1"; for type 2 "01000000" is set 01, "0",
    // code "0000" and state 0. For family 3 the ten dashes are an empty code.
    switch (familyOf(device.deviceTypeNo)) {
    case Family::One:
        return "HA" + *entryText + card10(card) + "100001";
    case Family::Two: {
        std::string body = "HA" + *entryText + card16(card) + "01000000";
        // The name is an optional tail: without the R model, or with a blank name, the body ends
        // after the fixed fields instead of carrying 16 blanks.
        if (device.rModel && !isBlankName(name))
            body += name16(name);
        return body;
    }
    case Family::Three:
        return "HB" + *entryText + "1001" + card10(card) + "----------0" + name16(name);
    case Family::Five:
        return "HA" + *entryText + card16(card) + name16(name);
    case Family::Other:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> setCardDataAllBody(const DeviceProfile& device, int entry, const CardEntry& fields)
{
    const std::optional<std::string> entryText = cardEntryText(device, entry);
    if (!entryText || !cardFieldsSound(fields.card, fields.name, fields.code))
        return std::nullopt;
    switch (familyOf(device.deviceTypeNo)) {
    case Family::One:
        // The set is written as one digit for family 1 and as two for type 2, so these ranges also
        // keep the fields after it in place.
        if (!within(fields.applicationSet, 1, 4))
            return std::nullopt;
        return "HA" + *entryText + card10(fields.card) + digit(fields.applicationSet) + code4(fields.code) + "1";
    case Family::Two: {
        if (!within(fields.applicationSet, 1, 64) || !within(fields.apbState, 0, 2))
            return std::nullopt;
        std::string body = "HA" + *entryText + card16(fields.card) + padded(fields.applicationSet, 2) + "0"
            + code4(fields.code) + digit(fields.apbState);
        if (device.rModel && !isBlankName(fields.name))
            body += name16(fields.name);
        return body;
    }
    case Family::Three:
        return "HB" + *entryText + digit(fields.statusDigit) + padded(fields.applicationSet, 3)
            + card10(fields.card) + code10(fields.code) + digit(fields.apbState) + name16(fields.name);
    case Family::Five:
        // Type 5 takes only the card and the name; status, set, state and code are not sent,
        // although the code must still have passed the check above.
        return "HA" + *entryText + card16(fields.card) + name16(fields.name);
    case Family::Other:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> getCardDataBody(const DeviceProfile& device, int entry)
{
    const std::optional<std::string> entryText = cardEntryText(device, entry);
    if (!entryText)
        return std::nullopt;
    const Family family = familyOf(device.deviceTypeNo);
    // For families 1, 3 and 5 these are also the letters of the card write; a read differs by
    // ending right after the entry number.
    return (family == Family::Two || family == Family::Three ? "HB" : "HA") + *entryText;
}

std::optional<CardReading> decodeCardData(int deviceTypeNo, std::string_view body)
{
    // Card and name positions (1-based first character and length) by family.
    struct Layout {
        std::size_t cardAt, cardLength, nameAt, nameLength;
    };
    // Positions count from 1, so a name position and length of 0 mean that the family has no name
    // in its reply.
    Layout layout{};
    switch (familyOf(deviceTypeNo)) {
    case Family::One:
        layout = {1, 10, 0, 0};
        break;
    case Family::Two:
        layout = {1, 16, 0, 0};
        break;
    case Family::Three:
        // This follows the order of the family 3 write after its entry number: status and set take
        // 1 to 4, the card 5 to 14, the code 15 to 24, the state 25 and the name 26 to 41.
        layout = {5, 10, 26, 16};
        break;
    case Family::Five:
        layout = {1, 16, 17, 16};
        break;
    case Family::Other:
        return std::nullopt;
    }
    // The last position needed is that of the name where there is one, else that of the card: 41
    // characters for family 3, 32 for type 5, 16 for type 2 and 10 for family 1.
    const std::size_t needed = layout.nameLength ? layout.nameAt + layout.nameLength - 1 : layout.cardAt + layout.cardLength - 1;
    if (body.size() < needed)
        return std::nullopt;
    // Both texts are copied as they stand, with leading zeros and padding blanks, and the card is
    // not tested for digits.
    CardReading reading{std::string(body.substr(layout.cardAt - 1, layout.cardLength)), std::nullopt};
    if (layout.nameLength)
        reading.name = std::string(body.substr(layout.nameAt - 1, layout.nameLength));
    return reading;
}

std::optional<std::string> setCardApbBody(const DeviceProfile& device, int entry, int state)
{
    if (!within(state, 0, 2))
        return std::nullopt;
    switch (familyOf(device.deviceTypeNo)) {
    case Family::Two:
        // Entry 0 stands for all cards of a type-2 device and gives the same "DE" body as
        // setAllCardApbBody, so a caller that means one card must not pass 0.
        if (entry == 0)
            return "DE" + digit(state);
        if (!within(entry, 1, sevenDigitEntries(device) ? 63000 : 9999))
            return std::nullopt;
        return "HI" + padded(entry, sevenDigitEntries(device) ? 7 : 4) + digit(state);
    case Family::Three:
        return "HI" + padded(entry, 6) + digit(state);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> setCardStatusBody(const DeviceProfile& device, int entry, int status)
{
    if (!within(status, 0, 1))
        return std::nullopt;
    // The letters shift between families: "HC" with an entry sets a status on type 2 but deletes
    // the card on family 1, so the family has to be settled before the text is built.
    switch (familyOf(device.deviceTypeNo)) {
    case Family::One:
        if (!within(entry, 1, 2000))
            return std::nullopt;
        return "HB" + padded(entry, 4) + digit(status);
    case Family::Two:
        if (const std::optional<std::string> entryText = family2Entry(device, entry))
            return "HC" + *entryText + digit(status);
        return std::nullopt;
    case Family::Three:
        if (entry < 1)
            return std::nullopt;
        return "HD" + padded(entry, 6) + digit(status);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> setCardAppSetBody(const DeviceProfile& device, int entry, int applicationSet)
{
    switch (familyOf(device.deviceTypeNo)) {
    case Family::Two: {
        const std::optional<std::string> entryText = family2Entry(device, entry);
        // Type 2 has sets 1 to 64 in two digits, family 3 sets 1 to 250 in three.
        if (!entryText || !within(applicationSet, 1, 64))
            return std::nullopt;
        return "HG" + *entryText + padded(applicationSet, 2);
    }
    case Family::Three:
        if (entry < 1 || !within(applicationSet, 1, 250))
            return std::nullopt;
        return "HE" + padded(entry, 6) + padded(applicationSet, 3);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> setAllCardApbBody(int deviceTypeNo, int state)
{
    if (!within(state, 0, 2))
        return std::nullopt;
    switch (familyOf(deviceTypeNo)) {
    case Family::Two:
        return "DE" + digit(state);
    case Family::Three:
        return "HL" + digit(state);
    default:
        return std::nullopt;
    }
}

std::optional<std::string> cardDeleteBody(const DeviceProfile& device, int entry)
{
    const std::optional<std::string> entryText = cardEntryText(device, entry);
    if (!entryText)
        return std::nullopt;
    const Family family = familyOf(device.deviceTypeNo);
    // Type 2 and family 3 need "HJ" because "HC" and "HD" are their status commands.
    return (family == Family::Two || family == Family::Three ? "HJ" : "HC") + *entryText;
}

std::optional<std::string> allCardDeleteBody(int deviceTypeNo)
{
    switch (familyOf(deviceTypeNo)) {
    case Family::One:
    case Family::Five:
        return "HD";
    case Family::Two:
    case Family::Three:
        return "HK";
    case Family::Other:
        break;
    }
    return std::nullopt;
}

bool servesClock(int deviceTypeNo)
{
    return familyOf(deviceTypeNo) != Family::Other;
}

std::optional<std::string> setClockBody(int deviceTypeNo, const ClockFields& clock)
{
    const auto& [year, month, day, hour, minute, second] = clock;
    // The ranges also protect the layout: padded does not cut, so a value with too many digits
    // would move all the fields after it.
    if (!servesClock(deviceTypeNo) || !within(year, 2000, 2099) || !within(month, 1, 12) || !within(day, 1, 31)
        || !within(hour, 0, 23) || !within(minute, 0, 59) || !within(second, 0, 59))
        return std::nullopt;
    return "AA" + padded(year, 4) + padded(month, 2) + padded(day, 2) + padded(hour, 2) + padded(minute, 2)
        + padded(second, 2);
}

std::optional<ClockReading> decodeClock(std::string_view body)
{
    if (body.size() != 15)
        return std::nullopt;
    // These offsets count from 0, unlike the positions FieldReader takes. They cover 14
    // characters; the fifteenth is required by the length test but not read.
    static constexpr std::size_t starts[] = {0, 4, 6, 8, 10, 12};
    static constexpr std::size_t lengths[] = {4, 2, 2, 2, 2, 2};
    ClockReading reading;
    for (std::size_t i = 0; i < reading.fields.size(); ++i) {
        const std::optional<std::uint64_t> value = decimal(body.substr(starts[i], lengths[i]));
        // Stopping here leaves the remaining fields at 0. If the hour is not a number, converted
        // is 3 and only year, month and day are set.
        if (!value)
            break;
        reading.fields[i] = int(*value);
        ++reading.converted;
    }
    return reading;
}

VersionReading decodeVersion(std::string_view body)
{
    VersionReading reading;
    reading.modelText.reserve(body.size());
    for (char c : body)
        reading.modelText += char(std::toupper(static_cast<unsigned char>(c)));
    // An "R" is looked for only when there is no "V" anywhere, so a text holding both is not
    // marked as an R model, whichever comes first.
    std::size_t letter = reading.modelText.find('V');
    if (letter == std::string::npos) {
        letter = reading.modelText.find('R');
        if (letter == std::string::npos)
            return reading;
        reading.rModel = true;
    }
    reading.found = true;
    const char next = letter + 1 < reading.modelText.size() ? reading.modelText[letter + 1] : '\0';
    // Only one digit is taken, so "V5" gives version 5 and "V12" gives 1. Without a digit after
    // the letter the protocol version keeps its default of 4, while found is already true.
    if (next >= '0' && next <= '9') {
        reading.versionDigit = next - '0';
        reading.protocolVersion = reading.versionDigit;
    }
    return reading;
}

std::optional<std::string> readEventBody(const DeviceProfile& device, EventRead mode)
{
    const Family family = familyOf(device.deviceTypeNo);
    // Type 2 gets the same read command in both modes; the mode matters only when decodeEvent
    // interprets the reply. The other families can serve Remove only.
    if (family == Family::Two)
        return std::string(device.protocolVersion >= 5 ? "IM" : "IA");
    if (family == Family::Other || mode == EventRead::Keep)
        return std::nullopt;
    return std::string("IA");
}

std::optional<std::string> acknowledgeEventBody(const DeviceProfile& device, std::string_view sequence)
{
    const Family family = familyOf(device.deviceTypeNo);
    if (family == Family::Other)
        return std::nullopt;
    // The split at version 5 must match readEventBody: a record read with "IM" is acknowledged by
    // its own sequence, one read with "IA" by a plain "IB", for which the sequence is ignored.
    if (family == Family::Two && device.protocolVersion >= 5) {
        if (sequence.size() != 7)
            return std::nullopt;
        return "IN" + std::string(sequence);
    }
    return std::string("IB");
}

std::optional<std::string> previousEventBody(int deviceTypeNo, int index)
{
    const Family family = familyOf(deviceTypeNo);
    if (family != Family::Three && family != Family::Five)
        return std::nullopt;
    // The index is written with six digits, so 12 gives "IF000012".
    return "IF" + padded(index, 6);
}

std::optional<std::string> deleteOneEventBody(int deviceTypeNo)
{
    switch (familyOf(deviceTypeNo)) {
    case Family::One:
    case Family::Two:
    case Family::Five:
        return "ID";
    case Family::Three:
        return "IB";
    case Family::Other:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> deleteAllEventsBody(int deviceTypeNo)
{
    switch (familyOf(deviceTypeNo)) {
    case Family::One:
    case Family::Two:
    case Family::Five:
        return "ID";
    case Family::Three:
        return "IE";
    case Family::Other:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> eventCountBody(int deviceTypeNo)
{
    // "ID" asks family 3 for its count, but is the delete command of families 1, 2 and 5. Adding
    // one of those here would erase their records.
    switch (familyOf(deviceTypeNo)) {
    case Family::Three:
        return "ID";
    case Family::Five:
        return "IG";
    default:
        return std::nullopt;
    }
}

int decodeEventCount(int deviceTypeNo, std::string_view body)
{
    // A family without a count command, a short reply and digits that are not a number all give 0,
    // so the caller cannot tell them from an empty device.
    if (!eventCountBody(deviceTypeNo) || body.size() < 6)
        return 0;
    const std::optional<std::uint64_t> value = decimal(body.substr(0, 6));
    return value ? int(*value) : 0;
}

std::optional<EventRecord> decodeEvent(const DeviceProfile& device, EventRead mode, std::string_view body)
{
    switch (familyOf(device.deviceTypeNo)) {
    case Family::One:
        if (mode == EventRead::Keep)
            return std::nullopt;
        return decodeFamily1Event(body);
    case Family::Two:
        // The version decides the record form just as it does in readEventBody, so both calls need
        // the same profile.
        if (device.protocolVersion >= 5) {
            // 31 characters cover the date and time and the short layout. Longer bodies are let
            // through, and decodeType2ImRecord takes just the time from those that are not 34
            // long.
            if (body.size() < 31)
                return std::nullopt;
            return decodeType2ImRecord(body, mode);
        }
        // 24 characters are accepted in both modes, the 27-character form with the seven-digit
        // card only when the record is kept.
        if (body.size() != 24 && !(mode == EventRead::Keep && body.size() == 27))
            return std::nullopt;
        return decodeType2IaRecord(body, mode);
    case Family::Three:
        // The exact length guarantees that the extra character at position 29 exists.
        if (mode == EventRead::Keep || body.size() != 29)
            return std::nullopt;
        return decodeFamily3Record(body, true);
    case Family::Five:
        if (mode == EventRead::Keep || body.size() != 25)
            return std::nullopt;
        return decodeType5Record(body);
    case Family::Other:
        break;
    }
    return std::nullopt;
}

std::optional<EventRecord> decodePreviousEvent(int deviceTypeNo, std::string_view body)
{
    switch (familyOf(deviceTypeNo)) {
    case Family::Three:
        // One character shorter than the record decodeEvent takes, because the extra digit is
        // missing; the other positions are the same.
        if (body.size() != 28)
            return std::nullopt;
        return decodeFamily3Record(body, false);
    case Family::Five:
        if (body.size() != 25)
            return std::nullopt;
        return decodeType5Record(body);
    default:
        return std::nullopt;
    }
}

} // namespace qz::device
