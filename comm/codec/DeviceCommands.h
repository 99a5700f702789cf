#pragma once
// Command bodies of the device protocol and the decoders of their replies: remote control,
// cards, clock and version, event records and counts. Pure code: a body is the text that goes
// inside the device frame (DeviceFrame.h), a decoder reads a reply body. Nothing here sends.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qz::device {

// Command sets by DeviceTypeNo: family 1 (1, 9), family 2 (2), family 3 (3, 4, 6, 7, 8, 51, 81),
// type 5, and the types without these commands.
enum class Family { One, Two, Three, Five, Other };
Family familyOf(int deviceTypeNo);

// What the card and event commands need of a device besides its type: the protocol version
// its "DB" answer gave (a type-2 device at 5 or higher takes seven-digit entries and "IM"
// records) and the R-model flag (a type-2 device that takes a holder name with a card).
struct DeviceProfile {
    int deviceTypeNo = 0;
    int protocolVersion = 0;
    bool rModel = false;
};

// Two commands sent one after the other to one device.
struct CommandPair {
    std::string first;
    std::string second;
};

// Remote control. Nothing when the family has no such command or an argument is out of range.
std::optional<std::string> openDoorBody(int deviceTypeNo, int channel, int value);
std::optional<std::string> setDoorBody(int deviceTypeNo, int channel, int mode);
std::optional<std::string> localDoorBody(int deviceTypeNo);
std::optional<std::string> outputBody(int deviceTypeNo, int channel, int value);
std::optional<std::string> alarmBody(int deviceTypeNo, int value);
// The release of every door and the alarm reset of one device.
std::optional<CommandPair> localAllBodies(int deviceTypeNo);
// The emergency command of one device from its 16-character emergency mask ('0'/'1' per
// channel position), and the alarm command that follows it; nothing when the mask names no
// door the family switches or the state is not 0 or 1.
std::optional<CommandPair> emergencyBodies(int deviceTypeNo, int state, std::string_view mask, int alarm);

// Card field encodings: the card number cut or zero-padded to its last 10 or 16 characters,
// the name blank-padded or cut to 16, the code zero-padded to its last 4 or dash-padded to 10.
std::string card10(std::string_view card);
std::string card16(std::string_view card);
std::string name16(std::string_view name);
std::string code4(std::string_view code);
std::string code10(std::string_view code);
// A name of nothing but blanks and control characters.
bool isBlankName(std::string_view name);

// The further fields of a full card entry write.
struct CardEntry {
    int statusDigit = 0;
    std::string card;
    std::string name;
    int applicationSet = 0;
    int apbState = 0;
    std::string code;
};

std::optional<std::string> setCardDataBody(const DeviceProfile& device, int entry, std::string_view card,
                                           std::string_view name);
std::optional<std::string> setCardDataAllBody(const DeviceProfile& device, int entry, const CardEntry& fields);
std::optional<std::string> getCardDataBody(const DeviceProfile& device, int entry);
std::optional<std::string> setCardApbBody(const DeviceProfile& device, int entry, int state);
std::optional<std::string> setCardStatusBody(const DeviceProfile& device, int entry, int status);
std::optional<std::string> setCardAppSetBody(const DeviceProfile& device, int entry, int applicationSet);
std::optional<std::string> setAllCardApbBody(int deviceTypeNo, int state);
std::optional<std::string> cardDeleteBody(const DeviceProfile& device, int entry);
std::optional<std::string> allCardDeleteBody(int deviceTypeNo);

// The card number (and, for family 3 and type 5, the name) of a "read card" reply body.
struct CardReading {
    std::string cardNumber;
    std::optional<std::string> name;
};
// Nothing when the body is too short for the fields of its family (status 2 for the caller).
std::optional<CardReading> decodeCardData(int deviceTypeNo, std::string_view body);

// Clock: year, month, day, hour, minute, second.
using ClockFields = std::array<int, 6>;
// Types that take the clock commands (type 2 only once its model is known, which the caller
// decides).
bool servesClock(int deviceTypeNo);
// "AA" and the 14 clock digits; nothing when a value is out of range (the day is not tested
// against the month).
std::optional<std::string> setClockBody(int deviceTypeNo, const ClockFields& clock);
inline constexpr std::string_view kReadClockBody = "AB";
// The clock of a 15-character "AB" reply: converted counts the fields read before the first
// that is not a number (6 when all are). Nothing when the body has another length.
struct ClockReading {
    ClockFields fields{};
    int converted = 0;
};
std::optional<ClockReading> decodeClock(std::string_view body);

inline constexpr std::string_view kVersionBody = "DB";
// The model text of a "DB" reply (upper-cased) and the version digit after its first "V" or,
// without a "V", after its first "R" (which marks an R model).
struct VersionReading {
    std::string modelText;
    bool found = false;
    int versionDigit = 0;
    int protocolVersion = 4;
    bool rModel = false;
};
VersionReading decodeVersion(std::string_view body);

// One event record read from a controller.
struct EventRecord {
    int door = 0;
    std::uint32_t card = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int event = 0;
    int extra = 0;
    std::string sequence; // type 2 "IM" records: the 7 characters that acknowledge the record
    int reader = 0;       // type 2: the reader number handed to a caller that keeps the record
    bool complete = true; // false when a field that is not a number ended the decoding
};

// How a type-2 record is read: removed after reading, or kept in the device until the caller
// acknowledges it (which also accepts the 27-character "IA" record and kind letter "G").
enum class EventRead { Remove, Keep };

// The command that reads the oldest record, and the one that removes it after reading
// ("IN" with the sequence for a type-2 "IM" record).
std::optional<std::string> readEventBody(const DeviceProfile& device, EventRead mode);
std::optional<std::string> acknowledgeEventBody(const DeviceProfile& device, std::string_view sequence);
std::optional<std::string> previousEventBody(int deviceTypeNo, int index);
std::optional<std::string> deleteOneEventBody(int deviceTypeNo);
std::optional<std::string> deleteAllEventsBody(int deviceTypeNo);
// The count command; nothing for family 1 and for type 2, whose only candidate ("ID") deletes
// the records it would count.
std::optional<std::string> eventCountBody(int deviceTypeNo);
// The count of a count reply; 0 when its digits are not a number.
int decodeEventCount(int deviceTypeNo, std::string_view body);

// Event record decoders; nothing when the body has a length the record kind does not accept.
std::optional<EventRecord> decodeEvent(const DeviceProfile& device, EventRead mode, std::string_view body);
// The earlier record of family 3 (28 characters) and type 5 (25 characters).
std::optional<EventRecord> decodePreviousEvent(int deviceTypeNo, std::string_view body);

} // namespace qz::device
