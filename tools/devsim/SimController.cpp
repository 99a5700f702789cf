#include "SimController.h"

#include <cstdio>

namespace qz::devsim {

namespace wire {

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

std::uint8_t xorOf(std::string_view bytes)
{
    std::uint8_t sum = 0;
    for (char c : bytes)
        sum ^= static_cast<std::uint8_t>(c);
    return sum;
}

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

enum class Kind { Crc3, Crc4, Type31, Module, None };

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

std::string format(const char* pattern, long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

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

long long number(std::string_view text)
{
    return allDigits(text) ? std::stoll(std::string(text)) : -1;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string stamp(const SimTime& t)
{
    char text[15];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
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

int SimController::protocolVersion() const
{
    const std::size_t v = m_model.find_first_of("Vv");
    if (v != std::string::npos && v + 1 < m_model.size() && m_model[v + 1] >= '0' && m_model[v + 1] <= '9')
        return m_model[v + 1] - '0';
    return 4;
}

int SimController::entryWidth() const
{
    switch (setOf(m_typeNo)) {
    case Set::One: return 4;
    case Set::Two: return protocolVersion() >= 5 ? 7 : 4;
    default: return 6;
    }
}

std::optional<std::string> SimController::commandOf(std::string_view frame) const
{
    const std::size_t n = frame.size();
    if (n < 2 || frame.back() != wire::CR)
        return std::nullopt;
    switch (kindOf(m_typeNo)) {
    case Kind::Crc3:
    case Kind::Crc4: {
        const std::size_t width = kindOf(m_typeNo) == Kind::Crc3 ? 3 : 4;
        if (n < width + 7 || frame[0] != wire::SOH || frame[n - 6] != wire::STX)
            return std::nullopt;
        if (frame.substr(n - 5, 4) != wire::hex4(wire::crc16(frame.substr(0, n - 5))))
            return std::nullopt;
        if (number(frame.substr(1, width)) != m_address)
            return std::nullopt;
        return std::string(frame.substr(1 + width, n - 7 - width));
    }
    case Kind::Type31:
        if (n < 4 || frame[0] != wire::SOH || frame.substr(n - 3, 2) != wire::hex2(wire::xorOf(frame.substr(0, n - 3))))
            return std::nullopt;
        return std::string(frame.substr(1, n - 4));
    case Kind::Module:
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

std::string SimController::frameReply(const std::string& command, const std::string& body, Link link) const
{
    const int address = faults.wrongAddress ? m_address + 1 : m_address;
    std::string reply;
    switch (kindOf(m_typeNo)) {
    case Kind::Crc3:
    case Kind::Crc4: {
        std::string echo = (command + "  ").substr(0, 2);
        reply = std::string(1, wire::ETX) + format(kindOf(m_typeNo) == Kind::Crc3 ? "%03lld" : "%04lld", address) + echo + body
            + wire::EOT;
        std::uint16_t crc = wire::crc16(reply);
        if (faults.badChecksum)
            crc ^= 0x0101;
        reply += faults.lowByteFirst ? wire::hex2(crc) + wire::hex2(crc >> 8) : wire::hex4(crc);
        break;
    }
    case Kind::Type31:
        reply = std::string(1, wire::STX) + body;
        reply += wire::hex2(wire::xorOf(reply) ^ (faults.badChecksum ? 1 : 0));
        break;
    case Kind::Module:
        reply = std::string(1, wire::LF) + letterOf(m_typeNo) + format("%02lld", address) + body
            + (link == Link::Network ? "00" : "");
        reply += wire::hex2(wire::xorOf(reply) ^ (faults.badChecksum ? 1 : 0));
        break;
    case Kind::None:
        break;
    }
    reply += wire::CR;
    if (faults.noiseBefore)
        reply = "#!\r" + reply;
    return reply;
}

std::vector<std::string> SimController::answer(std::string_view frame, Link link)
{
    if (faults.silent || frame.empty())
        return {};
    // A raw request (no frame start byte) is echoed as a raw reply: LF, the text, CR.
    if (frame.front() != wire::SOH && frame.front() != wire::TAB && frame.back() == wire::CR) {
        m_commands.emplace_back(frame.substr(0, frame.size() - 1));
        return {std::string(1, wire::LF) + std::string(frame)};
    }
    const std::optional<std::string> command = commandOf(frame);
    if (!command)
        return {};
    m_commands.push_back(*command);
    const std::string reply = frameReply(*command, replyBody(*command), link);
    if (!faults.splitReply)
        return {reply};
    const std::size_t half = reply.size() / 2;
    return {reply.substr(0, half), reply.substr(half)};
}

std::string SimController::replyBody(const std::string& command)
{
    const Set set = setOf(m_typeNo);
    if (set == Set::None)
        return "OK";
    if (command == "DB")
        return set == Set::Two ? m_model : std::string();
    if (command == "AB") {
        char text[16];
        std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d1", m_clock[0], m_clock[1], m_clock[2], m_clock[3],
                      m_clock[4], m_clock[5]);
        return text;
    }
    if (startsWith(command, "AA") && command.size() == 16 && allDigits(command.substr(2))) {
        static constexpr int at[] = {2, 6, 8, 10, 12, 14};
        for (int i = 0; i < 6; ++i)
            m_clock[std::size_t(i)] = int(number(command.substr(std::size_t(at[i]), i == 0 ? 4 : 2)));
        return {};
    }
    if (command[0] == 'H' || startsWith(command, "DE"))
        return cardCommand(command);
    if (command[0] == 'I')
        return eventCommand(command);
    return {}; // door, output, emergency and alarm commands are accepted without a body
}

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
        if (set == Set::Two && command.size() < 2 + 1 + 24)
            return {};
        if (set == Set::Two)
            entryDigits = command.size() - 2 - (command.size() - 2 >= 44 ? 40 : 24);
        else if (command.size() == 2 + entryDigits)
            return stored(number(command.substr(2)), set == Set::One ? 16 : set == Set::Three ? 41 : 32);
        m_cards[number(command.substr(2, entryDigits))] = command.substr(2 + entryDigits);
        return {};
    }
    if (set == Set::Two && op == "HB")
        return stored(number(command.substr(2)), 24);
    const bool deleteOp = ((set == Set::One || set == Set::Five) && op == "HC") || ((set == Set::Two || set == Set::Three) && op == "HJ");
    if (deleteOp)
        m_cards.erase(number(command.substr(2)));
    return {};
}

std::string SimController::eventCommand(const std::string& command)
{
    const Set set = setOf(m_typeNo);
    const std::string head = m_events.empty() ? std::string() : m_events.front();
    if (command == "IA" || (command == "IM" && set == Set::Two))
        return head;
    if (command == "IB" && !m_events.empty())
        m_events.pop_front();
    if (startsWith(command, "IN") && !m_events.empty() && head.size() >= 7 && head.substr(head.size() - 7) == command.substr(2))
        m_events.pop_front();
    if (command == "IE" || (command == "ID" && set != Set::Three))
        m_events.clear();
    if ((command == "ID" && set == Set::Three) || (command == "IG" && set == Set::Five))
        return format("%06lld", static_cast<long long>(m_events.size()));
    if (startsWith(command, "IF")) {
        const long long index = number(command.substr(2));
        if (index < 1 || index > static_cast<long long>(m_events.size()))
            return {};
        const std::string& record = m_events[std::size_t(index - 1)];
        return set == Set::Three ? record.substr(0, 28) : record;
    }
    return {};
}

std::string family1Record(const SimTime& when, int card, int deviceCode)
{
    return stamp(when) + format("%04lld", card) + format("%02lld", deviceCode);
}

std::string type2IaRecord(int reader, const SimTime& when, const std::string& cardText, char kind, int point, int code)
{
    return format("%lld", reader) + stamp(when) + cardText + kind + "0" + format("%02lld", point).substr(0, 2)
        + format("%lld", code);
}

std::string type2ImRecord(int reader, const SimTime& when, const std::string& cardText, char kind, int point, int code,
                          const std::string& sequence)
{
    return type2IaRecord(reader, when, cardText, kind, point, code) + sequence;
}

std::string family3Record(int door, const SimTime& when, std::uint32_t card, int event, int extra)
{
    return format("%02lld", door) + stamp(when) + format("%010lld", card) + format("%02lld", event)
        + (extra < 0 ? std::string("-") : format("%lld", extra));
}

std::string type5Record(const SimTime& when, int card, int eventDigit)
{
    return stamp(when) + format("%06lld", card) + "0000" + format("%lld", eventDigit);
}

} // namespace qz::devsim
