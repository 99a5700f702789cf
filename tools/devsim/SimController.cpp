/*
 * Plays the controller's side of the protocol in memory. answer() takes a request frame, has
 * commandOf() check and unpack it, decides from the faults settings what becomes of the reply,
 * lets replyBody() run the command on the clock, cards and events, and wraps the result with
 * frameReply(). Replies held back wait in m_late until takeLateReplies() hands them out. The type
 * number is mapped twice: kindOf() picks the frame layout, setOf() the command set and record
 * layout. The free functions at the end check addresses and event records and build records in the
 * same layouts.
 */
#include "SimController.h"

#include <algorithm>
#include <cstdio>

namespace qz::devsim {

namespace wire {

// Bitwise CRC-16 with the reflected polynomial 0xA001 and a start value of 0; the text "123456789"
// gives 0xBB3D. Requests and replies of the CRC kinds both rely on it.
std::uint16_t crc16(std::string_view bytes)
{
    std::uint16_t crc = 0;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    }
    return crc;
}

// The result does not depend on the order of the bytes, and an empty text gives 0.
std::uint8_t xorOf(std::string_view bytes)
{
    std::uint8_t sum = 0;
    for (char c : bytes)
        sum ^= static_cast<std::uint8_t>(c);
    return sum;
}

// The mask keeps the output at two digits, which fills the buffer exactly with its terminator. It
// also lets callers pass a whole 16-bit value to get its low byte.
std::string hex2(unsigned value)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

std::string hex4(unsigned value)
{
    char text[5];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
    return text;
}

} // namespace wire

namespace {

// The frame layouts. Crc3 and Crc4 differ only in the number of address digits.
enum class Kind { Crc3, Crc4, Type31, Module, None };

// A type can have a frame layout here and no command set in setOf(): type 31 and the modules are
// such types, and replyBody() answers them with "OK". A new type needs an entry in both functions
// to get cards and events.
Kind kindOf(int typeNo)
{
    switch (typeNo) {
    case 1: case 9:
        return Kind::Crc3;
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 51: case 81:
        return Kind::Crc4;
    case 31:
        return Kind::Type31;
    case 101: case 102: case 103: case 104: case 105: case 106: case 107: case 201: case 202: case 203:
        return Kind::Module;
    default:
        return Kind::None;
    }
}

// The module letter that stands second in requests and replies. Each type of Kind::Module has one,
// so '?' is reached only for other types, for which no frame code asks.
char letterOf(int typeNo)
{
    if (typeNo >= 101 && typeNo <= 104)
        return 'A';
    switch (typeNo) {
    case 105: return 'H';
    case 106: return 'J';
    case 107: return 'I';
    case 201: case 202: return 'B';
    case 203: return 'E';
    default: return '?';
    }
}

enum class Set { One, Two, Three, Five, None };

Set setOf(int typeNo)
{
    switch (typeNo) {
    case 1: case 9: return Set::One;
    case 2: return Set::Two;
    case 3: case 4: case 6: case 7: case 8: case 51: case 81: return Set::Three;
    case 5: return Set::Five;
    default: return Set::None;
    }
}

// The pattern must hold exactly one %lld conversion. Taking long long lets callers pass an int,
// which is widened on the way in.
std::string format(const char* pattern, long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Signs and blanks are refused and an empty text is no number, so number() hands only plain digits
// to std::stoll.
bool allDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// -1 marks a text that is not all digits; digits alone cannot produce it. That lets eventCommand()
// turn away a bad index with its check for values below 1.
long long number(std::string_view text)
{
    return allDigits(text) ? std::stoll(std::string(text)) : -1;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string positions(std::size_t first, std::size_t last)
{
    return first == last ? "character " + std::to_string(first)
                         : "characters " + std::to_string(first) + "-" + std::to_string(last);
}

// Positions count from 1, as in the protocol tables.
std::optional<std::string> numberFault(std::string_view record, std::size_t first, std::size_t last, const char* name)
{
    // The callers check the record's length first, because substr() throws when its start lies
    // beyond the end. Positions 15 to 18 become substr(14, 4).
    if (allDigits(record.substr(first - 1, last - first + 1)))
        return std::nullopt;
    return std::string(name) + " (" + positions(first, last) + ") is not a number";
}

bool leapYear(long long year)
{
    // 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The date and time fields from the year's position on: year, month, day, hour, minute, second.
std::optional<std::string> dateTimeFault(std::string_view record, std::size_t yearAt)
{
    // Reads 14 characters, four for the year and two for each other field, and checks all of them
    // for digits before any range. The first fault found is the one reported.
    static constexpr const char* names[] = {"year", "month", "day", "hour", "minute", "second"};
    long long values[6] = {};
    std::size_t at = yearAt;
    for (int i = 0; i < 6; ++i) {
        const std::size_t width = i == 0 ? 4 : 2;
        if (const auto fault = numberFault(record, at, at + width - 1, names[i]))
            return fault;
        values[i] = number(record.substr(at - 1, width));
        at += width;
    }
    const auto [year, month, day, hour, minute, second] = values;
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::string wrong;
    // The month has to be checked before the day, because it indexes monthDays. For 20230229 the
    // limit is 28 + 0, so the answer names day 29 of month 2; in 2024 the limit is 29.
    if (year < 1)
        wrong = "year " + std::to_string(year);
    else if (month < 1 || month > 12)
        wrong = "month " + std::to_string(month);
    else if (day < 1 || day > monthDays[month - 1] + (month == 2 && leapYear(year) ? 1 : 0))
        wrong = "day " + std::to_string(day) + " of month " + std::to_string(month);
    else if (hour > 23)
        wrong = "hour " + std::to_string(hour);
    else if (minute > 59)
        wrong = "minute " + std::to_string(minute);
    else if (second > 59)
        wrong = "second " + std::to_string(second);
    if (wrong.empty())
        return std::nullopt;
    return "the date and time (" + positions(yearAt, yearAt + 13) + ") name no such " + wrong;
}

std::string stamp(const SimTime& t)
{
    // Fourteen digits and the terminator.
    char text[15];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

// A number drawn from the seed, the address and the request's number (splitmix64), the same
// every time for the same three.
std::uint64_t lostDraw(unsigned seed, int address, long long request)
{
    // The shifts put the three inputs in separate bit ranges: an address up to 9999 fits into the
    // 16 bits from 24 to 39, and the request number stays below it up to 2^24. The steps after
    // this mix them, with unsigned wrap-around intended.
    std::uint64_t z = (std::uint64_t(seed) << 40) ^ (std::uint64_t(unsigned(address)) << 24) ^ std::uint64_t(request);
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

SimController::SimController(int deviceTypeNo, int address)
    : m_typeNo(deviceTypeNo)
    , m_address(address)
{
}

void SimController::setModelText(const std::string& model)
{
    m_model = model;
}

// The digit right after the first V or v in the model text, so "V5.2" gives 5. Only that first
// letter is looked at; without a digit behind it, or without a V at all, the version is 4.
int SimController::protocolVersion() const
{
    const std::size_t v = m_model.find_first_of("Vv");
    if (v != std::string::npos && v + 1 < m_model.size() && m_model[v + 1] >= '0' && m_model[v + 1] <= '9')
        return m_model[v + 1] - '0';
    return 4;
}

// Number of digits of a card entry number. For command set Two, cardCommand() works the number of
// digits out from the length of a write instead.
int SimController::entryWidth() const
{
    switch (setOf(m_typeNo)) {
    case Set::One: return 4;
    case Set::Two: return protocolVersion() >= 5 ? 7 : 4;
    default: return 6;
    }
}

// Gives the bare command, or nothing when the end byte, layout, checksum or address does not
// match; answer() then stays silent. The length is tested before each subtraction from n, which is
// unsigned and would wrap.
std::optional<std::string> SimController::commandOf(std::string_view frame) const
{
    const std::size_t n = frame.size();
    if (n < 2 || frame.back() != wire::CR)
        return std::nullopt;
    switch (kindOf(m_typeNo)) {
    case Kind::Crc3:
    case Kind::Crc4: {
        const std::size_t width = kindOf(m_typeNo) == Kind::Crc3 ? 3 : 4;
        // The frame is SOH, address, command, STX, four CRC digits, CR, which makes seven
        // characters beside the address and the command. With a three-digit address, "HA0001"
        // gives a frame of 16, and the command is the 16 - 7 - 3 = 6 characters from index 4.
        if (n < width + 7 || frame[0] != wire::SOH || frame[n - 6] != wire::STX)
            return std::nullopt;
        // The CRC covers everything from SOH through STX. Its digits must be upper case, as hex4()
        // writes them.
        if (frame.substr(n - 5, 4) != wire::hex4(wire::crc16(frame.substr(0, n - 5))))
            return std::nullopt;
        if (number(frame.substr(1, width)) != m_address)
            return std::nullopt;
        return std::string(frame.substr(1 + width, n - 7 - width));
    }
    case Kind::Type31:
        // SOH, command, two checksum digits, CR. There is no address in this frame, so m_address
        // plays no part.
        if (n < 4 || frame[0] != wire::SOH || frame.substr(n - 3, 2) != wire::hex2(wire::xorOf(frame.substr(0, n - 3))))
            return std::nullopt;
        return std::string(frame.substr(1, n - 4));
    case Kind::Module:
        // TAB, letter, two address digits, command, two checksum digits, CR: seven characters
        // around the command.
        if (n < 7 || frame[0] != wire::TAB || frame[1] != letterOf(m_typeNo)
            || frame.substr(n - 3, 2) != wire::hex2(wire::xorOf(frame.substr(0, n - 3))))
            return std::nullopt;
        if (number(frame.substr(2, 2)) != m_address)
            return std::nullopt;
        return std::string(frame.substr(4, n - 7));
    case Kind::None:
        break;
    }
    return std::nullopt;
}

std::string SimController::frameReply(const std::string& command, const std::string& body, Link link,
                                      bool spoilt) const
{
    const int address = faults.wrongAddress ? m_address + 1 : m_address;
    std::string reply;
    switch (kindOf(m_typeNo)) {
    case Kind::Crc3:
    case Kind::Crc4: {
        // The reply repeats the first two characters of the command. The padding keeps the field
        // two wide when the command is shorter.
        std::string echo = (command + "  ").substr(0, 2);
        reply = std::string(1, wire::ETX) + format(kindOf(m_typeNo) == Kind::Crc3 ? "%03lld" : "%04lld", address) + echo + body
            + wire::EOT;
        std::uint16_t crc = wire::crc16(reply);
        // Flips one bit in each byte, so both halves of the checksum are wrong whichever of them
        // is sent first.
        if (spoilt)
            crc ^= 0x0101;
        // A CRC of 0xBB3D goes out as "BB3D", or as "3DBB" with the low byte first.
        reply += faults.lowByteFirst ? wire::hex2(crc) + wire::hex2(crc >> 8) : wire::hex4(crc);
        break;
    }
    case Kind::Type31:
        reply = std::string(1, wire::STX) + body;
        reply += wire::hex2(wire::xorOf(reply) ^ (spoilt ? 1 : 0));
        break;
    case Kind::Module:
        // On a network link "00" follows the body. It is added before the checksum is taken and so
        // is covered by it.
        reply = std::string(1, wire::LF) + letterOf(m_typeNo) + format("%02lld", address) + body
            + (link == Link::Network ? "00" : "");
        reply += wire::hex2(wire::xorOf(reply) ^ (spoilt ? 1 : 0));
        break;
    case Kind::None:
        break;
    }
    reply += wire::CR;
    // The noise ends in a CR of its own, so a reader that stops at the first CR gets the noise and
    // not the reply.
    if (faults.noiseBefore)
        reply = "#!\r" + reply;
    return reply;
}

// Returns the pieces to send now; an empty list means no answer. m_lateness and m_untilReleased
// describe the latest request only, which is why they are reset first, even when the frame is then
// ignored.
std::vector<std::string> SimController::answer(std::string_view frame, Link link)
{
    m_lateness = 0;
    m_untilReleased = false;
    if (faults.silent || frame.empty())
        return {};
    // A raw request (no frame start byte) is echoed as a raw reply: LF, the text, CR.
    if (frame.front() != wire::SOH && frame.front() != wire::TAB && frame.back() == wire::CR) {
        // Recorded without its CR but not counted in m_requests, so raw requests do not shift the
        // loss and lateness patterns below.
        m_commands.emplace_back(frame.substr(0, frame.size() - 1));
        return {std::string(1, wire::LF) + std::string(frame)};
    }
    const std::optional<std::string> command = commandOf(frame);
    // A frame that is not accepted is neither recorded nor counted.
    if (!command)
        return {};
    m_commands.push_back(*command);
    ++m_requests;
    bool replyLost = false;
    bool spoilt = faults.badChecksum;
    // One source decides each reply: the plan as long as it has entries, one per request, then the
    // loss draw, then the share of late replies. In a plan entry a positive ms is a delay and 0 is
    // on time; a negative one loses the reply unless it is kUntilReleased.
    if (!faults.replyPlan.empty()) {
        const ReplyFate fate = faults.replyPlan.front();
        faults.replyPlan.pop_front();
        m_untilReleased = fate.ms == ReplyFate::kUntilReleased;
        replyLost = fate.ms < 0 && !m_untilReleased;
        m_lateness = std::max(fate.ms, 0);
        // A plan entry can spoil only a delayed reply; badChecksum spoils them all.
        spoilt = spoilt || (m_lateness > 0 && fate.spoilt);
    } else if (faults.lostPerMille > 0
               && lostDraw(faults.lostSeed, m_address, m_requests) % 1000 < unsigned(faults.lostPerMille)) {
        // With lostPerMille at 50, about 50 of 1000 requests go unanswered, and the same ones on
        // each run with the same seed and address.
        replyLost = true;
    } else if (faults.lateShare > 0 && faults.lateMs > 0
               && (m_requests * faults.lateShare) % 100 < faults.lateShare) {
        // The remainder test spreads late replies evenly: a share of 25 picks requests 4, 8, 12
        // and so on. The delay varies with the request number; a lateMs of 200 gives 200, 220, 240
        // or 260.
        m_lateness = faults.lateMs + int(m_requests % 4) * faults.lateMs / 10;
        spoilt = spoilt || faults.lateSpoilt;
    }
    const bool version = *command == "DB" && setOf(m_typeNo) == Set::Two;
    if (version && faults.lostVersionReplies > 0) {
        --faults.lostVersionReplies;
        return {};
    }
    // The command is carried out before a lost reply is dropped, as if only the answer got lost on
    // the way. An "IB" repeated after such a loss can therefore remove a second record.
    const std::string reply = frameReply(*command, replyBody(*command), link, spoilt);
    if (replyLost)
        return {};
    if (version && faults.lateVersionReplies > 0) {
        --faults.lateVersionReplies;
        // A count of 1 makes the reply due at the next call of takeLateReplies().
        m_late.push_back({reply, 1});
        return {};
    }
    if ((*command == "IA" || *command == "IM") && faults.lateReads > 0) {
        --faults.lateReads;
        m_late.push_back({reply, faults.lateReadFrames});
        return {};
    }
    if (!faults.splitReply)
        return {reply};
    const std::size_t half = reply.size() / 2;
    // With an odd length the second piece is the longer one: 9 characters go out as 4 and 5.
    return {reply.substr(0, half), reply.substr(half)};
}

// Each call counts as one frame for all held replies. A reply held with a count of 3 comes out on
// the third call, and replies due together keep the order in which they were held.
std::vector<std::string> SimController::takeLateReplies()
{
    std::vector<std::string> due;
    for (auto held = m_late.begin(); held != m_late.end();) {
        if (--held->framesLeft > 0) {
            ++held;
            continue;
        }
        due.push_back(std::move(held->reply));
        // erase() already returns the next element, so the iterator is not advanced here.
        held = m_late.erase(held);
    }
    return due;
}

// Runs the command and gives the text for the reply's body. An empty body is still framed and
// sent, so the caller sees a command accepted, not a silence.
std::string SimController::replyBody(const std::string& command)
{
    const Set set = setOf(m_typeNo);
    if (set == Set::None)
        return "OK";
    if (command == "DB")
        return set == Set::Two ? m_model : std::string();
    if (command == "AB") {
        char text[16];
        // Fourteen digits of date and time and a fixed 1 make 15 characters, which fill the buffer
        // with the terminator.
        std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d1", m_clock[0], m_clock[1], m_clock[2], m_clock[3],
                      m_clock[4], m_clock[5]);
        return text;
    }
    // Sets the clock that "AB" reads back. "AA20240229083000" is cut at the offsets below into
    // 2024, 2, 29, 8, 30 and 0.
    if (startsWith(command, "AA") && command.size() == 16 && allDigits(command.substr(2))) {
        static constexpr int at[] = {2, 6, 8, 10, 12, 14};
        for (int i = 0; i < 6; ++i)
            m_clock[std::size_t(i)] = int(number(command.substr(std::size_t(at[i]), i == 0 ? 4 : 2)));
        return {};
    }
    // An empty command reads as a zero character here, matches nothing and gets the empty body at
    // the end.
    if (command[0] == 'H' || startsWith(command, "DE"))
        return cardCommand(command);
    if (command[0] == 'I')
        return eventCommand(command);
    return {}; // door, output, emergency and alarm commands are accepted without a body
}

// m_cards keeps the entry text exactly as it was written, by entry number, and a read returns it
// unchanged. The same two letters can mean different things in different sets: "HB" writes in set
// Three and reads in set Two.
std::string SimController::cardCommand(const std::string& command)
{
    const Set set = setOf(m_typeNo);
    const std::string op = command.substr(0, 2);
    // The stored entry text of an empty entry: zeros where the card number goes.
    const auto stored = [&](long long entry, std::size_t length) {
        const auto found = m_cards.find(entry);
        return found != m_cards.end() ? found->second : std::string(length, '0');
    };
    if ((set == Set::One || set == Set::Five) && op == "HD") {
        m_cards.clear();
        return {};
    }
    if ((set == Set::Two || set == Set::Three) && op == "HK") {
        m_cards.clear();
        return {};
    }
    // Writes carry the entry text after the entry number; a read of family 1, family 3 and
    // type 5 is the same command without it. A type-2 entry text is 24 or 40 characters long
    // and its entry number may have more digits than the protocol's minimum.
    const bool writeOp = (op == "HA" && set != Set::Three) || (op == "HB" && set == Set::Three);
    if (writeOp) {
        std::size_t entryDigits = std::size_t(entryWidth());
        // Two command letters, at least one digit of the entry number and the shorter text of 24.
        // Anything less is answered without being stored.
        if (set == Set::Two && command.size() < 2 + 1 + 24)
            return {};
        // The length tells the two entry texts apart: 44 or more after the letters means a
        // 40-character text behind at least four digits. Seven digits with the long text leave 47,
        // so 47 - 40 = 7; four digits with the short one leave 28, so 28 - 24 = 4.
        if (set == Set::Two)
            entryDigits = command.size() - 2 - (command.size() - 2 >= 44 ? 40 : 24);
        else if (command.size() == 2 + entryDigits)
            return stored(number(command.substr(2)), set == Set::One ? 16 : set == Set::Three ? 41 : 32);
        // A second write to the same entry replaces the first.
        m_cards[number(command.substr(2, entryDigits))] = command.substr(2 + entryDigits);
        return {};
    }
    if (set == Set::Two && op == "HB")
        return stored(number(command.substr(2)), 24);
    const bool deleteOp = ((set == Set::One || set == Set::Five) && op == "HC") || ((set == Set::Two || set == Set::Three) && op == "HJ");
    // Deleting an entry that does not exist changes nothing and gets the same reply.
    if (deleteOp)
        m_cards.erase(number(command.substr(2)));
    return {};
}

// m_events holds the oldest record at the front. Reading it does not remove it, so the same record
// comes back until a separate command takes it out, and a caller whose reply got lost can simply
// read again.
std::string SimController::eventCommand(const std::string& command)
{
    const Set set = setOf(m_typeNo);
    const std::string head = m_events.empty() ? std::string() : m_events.front();
    if (command == "IA" || (command == "IM" && set == Set::Two))
        return head;
    // "IB" removes the oldest record, except in a type-2 controller of version 5 or higher,
    // whose records go only with "IN" and their sequence.
    if (command == "IB" && !m_events.empty() && !(set == Set::Two && protocolVersion() >= 5))
        m_events.pop_front();
    // The record goes only if its last seven characters equal the sequence sent. Once it is gone,
    // a repeated "IN" does not match the next record unless that one carries the same sequence.
    if (startsWith(command, "IN") && !m_events.empty() && head.size() >= 7 && head.substr(head.size() - 7) == command.substr(2))
        m_events.pop_front();
    // "ID" clears the events in the other sets but asks for their number in set Three, as the next
    // test shows.
    if (command == "IE" || (command == "ID" && set != Set::Three))
        m_events.clear();
    // Six digits with leading zeros: twelve events give "000012".
    if ((command == "ID" && set == Set::Three) || (command == "IG" && set == Set::Five))
        return format("%06lld", static_cast<long long>(m_events.size()));
    if (startsWith(command, "IF")) {
        // The index counts from 1, the oldest record. A text that is no number becomes -1 and is
        // turned away with the other values below 1.
        const long long index = number(command.substr(2));
        if (index < 1 || index > static_cast<long long>(m_events.size()))
            return {};
        const std::string& record = m_events[std::size_t(index - 1)];
        // Leaves out the 29th character, the extra digit at the end of a family 3 record.
        return set == Set::Three ? record.substr(0, 28) : record;
    }
    return {};
}

// Gives the reason as text, or nothing when the address fits. The limits follow from the digits in
// the frame: three allow 999, four 9999, two 99.
std::optional<std::string> addressFault(int deviceTypeNo, long long address)
{
    long long largest = 0;
    switch (kindOf(deviceTypeNo)) {
    case Kind::Crc3: largest = 999; break;
    case Kind::Crc4: largest = 9999; break;
    case Kind::Module: largest = 99; break;
    case Kind::Type31: largest = 9999; break; // its frames carry no address
    case Kind::None: return "type " + std::to_string(deviceTypeNo) + " is not a type the simulator speaks";
    }
    if (address >= 0 && address <= largest)
        return std::nullopt;
    return "address " + std::to_string(address) + " does not fit a controller of type " + std::to_string(deviceTypeNo)
        + " (0 to " + std::to_string(largest) + ")";
}

// Highest card number a record of this type can carry, in line with the field widths in
// recordFault(). A type without events gives 0.
long long largestCard(int deviceTypeNo, int protocolVersion)
{
    switch (setOf(deviceTypeNo)) {
    case Set::One: return 9999;
    case Set::Two: return protocolVersion >= 5 ? 9999999 : 9999;
    case Set::Three: return 4294967295LL; // ten digits, read as a 32-bit card number
    case Set::Five: return 999999;
    case Set::None: break;
    }
    return 0;
}

// Checks a record before it is used as an event and describes the first fault, or returns nothing.
// The length test has to stand before the field tests, which cut at fixed positions.
std::optional<std::string> recordFault(int deviceTypeNo, int protocolVersion, std::string_view record)
{
    const Set set = setOf(deviceTypeNo);
    if (set == Set::None)
        return "a controller of type " + std::to_string(deviceTypeNo) + " keeps no events";
    for (std::size_t i = 0; i < record.size(); ++i) {
        // Through unsigned char, so that bytes from 0x80 up are not negative in the comparison and
        // in the message.
        const auto byte = static_cast<unsigned char>(record[i]);
        if (byte < 0x20 || byte > 0x7E) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", byte);
            return "character " + std::to_string(i + 1) + " is the byte " + hex + ", not a printable ASCII character";
        }
    }
    const auto lengthFault = [&](const char* lengths) {
        return std::optional<std::string>("a record of " + std::to_string(record.size()) + " characters; a controller of type "
                                          + std::to_string(deviceTypeNo) + " reports " + lengths);
    };
    switch (set) {
    // Date and time 14, card 4, event code 2: 20 characters.
    case Set::One:
        if (record.size() != 20)
            return lengthFault("20");
        if (auto fault = dateTimeFault(record, 1))
            return fault;
        if (auto fault = numberFault(record, 15, 18, "the card"))
            return fault;
        return numberFault(record, 19, 20, "the event code");
    case Set::Two: {
        // Version 5 adds a sequence of seven characters, 24 + 7 = 31. A card of seven digits in
        // place of four adds three more in either version and moves the kind letter from 1 + 14 +
        // 4 + 1 = 20 to 23.
        const bool im = protocolVersion >= 5;
        const std::size_t shortLength = im ? 31 : 24;
        if (record.size() != shortLength && record.size() != shortLength + 3)
            return lengthFault(im ? "\"IM\" records of 31 or 34 (model V5)" : "\"IA\" records of 24 or 27 (model V4)");
        const bool longCard = record.size() == shortLength + 3;
        const std::size_t letterAt = longCard ? 23 : 20;
        if (auto fault = numberFault(record, 1, 1, "the reader"))
            return fault;
        if (auto fault = dateTimeFault(record, 2))
            return fault;
        if (auto fault = numberFault(record, 16, letterAt - 1, "the card"))
            return fault;
        if (record[letterAt - 1] < 'A' || record[letterAt - 1] > 'G')
            return "the kind letter (" + positions(letterAt, letterAt) + ") is not one of A to G";
        if (auto fault = numberFault(record, letterAt + 2, letterAt + 3, "the point"))
            return fault;
        if (auto fault = numberFault(record, letterAt + 4, letterAt + 4, "the kind code"))
            return fault;
        // The sequence starts after the kind code. It need not be digits, but a blank in it is
        // refused.
        if (im && record.substr(letterAt + 4).find(' ') != std::string_view::npos)
            return "the sequence (" + positions(letterAt + 5, letterAt + 11) + ") holds a blank";
        return std::nullopt;
    }
    // Door 2, date and time 14, card 10, event code 2, extra digit 1: 29 characters.
    case Set::Three:
        if (record.size() != 29)
            return lengthFault("29");
        if (auto fault = numberFault(record, 1, 2, "the door"))
            return fault;
        if (auto fault = dateTimeFault(record, 3))
            return fault;
        if (auto fault = numberFault(record, 17, 26, "the card"))
            return fault;
        // Ten digits can hold more than 32 bits, so 4294967296 passes the digit test and is
        // stopped here.
        if (number(record.substr(16, 10)) > largestCard(deviceTypeNo, protocolVersion))
            return "the card (characters 17-26) is above " + std::to_string(largestCard(deviceTypeNo, protocolVersion));
        if (auto fault = numberFault(record, 27, 28, "the event code"))
            return fault;
        if (record[28] != '-' && (record[28] < '0' || record[28] > '9'))
            return std::string("the extra digit (character 29) is neither a digit nor \"-\"");
        return std::nullopt;
    case Set::Five:
        if (record.size() != 25)
            return lengthFault("25");
        if (auto fault = dateTimeFault(record, 1))
            return fault;
        if (auto fault = numberFault(record, 15, 20, "the card"))
            return fault;
        return numberFault(record, 25, 25, "the event digit");
    case Set::None:
        break;
    }
    return std::nullopt;
}

// The widths are minimums: a card of 12345 would make the record 21 characters long, and
// recordFault() would refuse it. Callers keep to largestCard().
std::string family1Record(const SimTime& when, int card, int deviceCode)
{
    return stamp(when) + format("%04lld", card) + format("%02lld", deviceCode);
}

// The card text is inserted as given, so it must have four or seven digits for recordFault() to
// accept the record. The point is cut to two characters, 123 becoming "12".
std::string type2IaRecord(int reader, const SimTime& when, const std::string& cardText, char kind, int point, int code)
{
    return format("%lld", reader) + stamp(when) + cardText + kind + "0" + format("%02lld", point).substr(0, 2)
        + format("%lld", code);
}

// The sequence comes last, where eventCommand() compares it with "IN". It has to be seven
// characters long to match.
std::string type2ImRecord(int reader, const SimTime& when, const std::string& cardText, char kind, int point, int code,
                          const std::string& sequence)
{
    return type2IaRecord(reader, when, cardText, kind, point, code) + sequence;
}

// A negative extra is written as "-". Door 2, card 1234567, event 5 and extra -1 give "02", the
// time, "0001234567", "05" and "-".
std::string family3Record(int door, const SimTime& when, std::uint32_t card, int event, int extra)
{
    return format("%02lld", door) + stamp(when) + format("%010lld", card) + format("%02lld", event)
        + (extra < 0 ? std::string("-") : format("%lld", extra));
}

// The four zeros fill characters 21 to 24, so that the event digit lands on 25, where
// recordFault() looks for it.
std::string type5Record(const SimTime& when, int card, int eventDigit)
{
    return stamp(when) + format("%06lld", card) + "0000" + format("%lld", eventDigit);
}

} // namespace qz::devsim
