#pragma once
// A controller simulator for tests and manual trials: it answers request frames as a
// controller of one device type does, keeping cards, a clock and an event memory, and can
// spoil its replies on purpose. It frames, checks and answers with wire code of its own,
// written from the protocol tables, so that a fault of the library's codec cannot hide behind
// the same fault here.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::devsim {

// The simulator's own wire code.
namespace wire {
inline constexpr char SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, TAB = 0x09, LF = 0x0A, CR = 0x0D;
// CRC-16/ARC computed bit by bit (the library uses a table).
std::uint16_t crc16(std::string_view bytes);
std::uint8_t xorOf(std::string_view bytes);
std::string hex2(unsigned value);
std::string hex4(unsigned value);
} // namespace wire

// How the simulator is reached: a serial line, or a network link (TCP, UDP), on which module
// replies carry two filler characters before their checksum.
enum class Link { Serial, Network };

// The fate of one request of Faults::replyPlan: -1 it is carried out but its reply is lost, 0
// answered at once, N > 0 answered N ms late (in the order of Faults::lateInOrder), with its
// checksum spoilt when spoilt is set; kUntilReleased carried out and answered only when the test
// lets the reply go (SimLine::release), at the moment a late reply of a test's making is due.
struct ReplyFate {
    static constexpr int kUntilReleased = -2;
    ReplyFate(int fateMs, bool spoiltReply = false) : ms(fateMs), spoilt(spoiltReply) {}
    int ms;
    bool spoilt;
};

// Faults a test can ask for.
struct Faults {
    bool badChecksum = false;  // CRC or XOR digits of the reply spoiled
    bool wrongAddress = false; // the reply names the next address
    bool lowByteFirst = false; // CRC digits written low byte first
    bool silent = false;       // no reply at all
    bool splitReply = false;   // the reply arrives in two pieces
    bool noiseBefore = false;  // stray bytes (with a CR) before the reply's start byte
    int delayMs = 0;           // wait before answering
    bool pace9600 = false;     // requests come in and replies go out at the speed of a 9600-baud line
    // Type 2 version ("DB") requests, counted down as they come: the next lostVersionReplies get
    // no reply; the next lateVersionReplies are answered late, just before the line answers the
    // frame that follows (whichever controller it is for), as a reply past its time-out arrives.
    int lostVersionReplies = 0;
    int lateVersionReplies = 0;
    // Record reads ("IA", "IM"), counted down as they come: the next lateReads are answered only
    // once the line has taken lateReadFrames more frames, just before its answer to the last of
    // them.
    int lateReads = 0;
    int lateReadFrames = 1;
    // A share of requests answered late, as by a slow converter or a controller busy writing:
    // lateShare of every 100 requests, spread evenly, get their reply lateMs to 1.3 x lateMs after
    // they came. In order, the controller's later replies wait behind a late one (it answers its
    // requests one after another); out of order, they go out at once and the late one follows.
    int lateShare = 0;
    int lateMs = 0;
    bool lateInOrder = true;
    // The replies answered late (lateShare) go out with their checksum spoilt, as by a line that
    // damages what a busy controller sends.
    bool lateSpoilt = false;
    // The fate of each next request, taken one per request before lostPerMille and lateShare.
    std::deque<ReplyFate> replyPlan{};
    // A share of requests carried out whose replies are lost, as on a noisy line: lostPerMille of
    // every 1000, drawn by the seed, the controller's address and the request's number, so that
    // a run can be made again alike and the controllers of a line lose others.
    int lostPerMille = 0;
    unsigned lostSeed = 1;
};

class SimController {
public:
    SimController(int deviceTypeNo, int address);

    int deviceTypeNo() const { return m_typeNo; }
    int address() const { return m_address; }

    // Type 2: the model text its "DB" query answers; a "V5" model takes seven-digit card entries
    // and reports "IM" records, a "V4" model four-digit entries and "IA" records.
    void setModelText(const std::string& model);
    int protocolVersion() const;

    using Clock = std::array<int, 6>;
    void setClock(const Clock& clock) { m_clock = clock; }
    const Clock& clock() const { return m_clock; }

    // Card memory: the stored entry text (the write body after the entry number) by entry.
    const std::map<long long, std::string>& cards() const { return m_cards; }
    // Event memory: raw record texts, oldest first (see the record builders below).
    void addEvent(const std::string& record) { m_events.push_back(record); }
    const std::deque<std::string>& events() const { return m_events; }
    // Every command text the simulator accepted, in order.
    const std::vector<std::string>& commands() const { return m_commands; }

    Faults faults;

    // Answers one request frame (CR included): the reply in the pieces it goes out in, or no
    // piece when the frame is not for this controller, is damaged, or the controller is silent.
    // A raw request is echoed after an LF.
    std::vector<std::string> answer(std::string_view frame, Link link);
    // Called before the line answers a frame: the replies held back (Faults::lateVersionReplies,
    // lateReads) that go out before that answer, in order.
    std::vector<std::string> takeLateReplies();
    // How many milliseconds after its request the last answer goes out (Faults::lateShare); 0 at
    // once.
    int lateness() const { return m_lateness; }
    // Whether the last answer waits for the test (ReplyFate::kUntilReleased).
    bool keptUntilReleased() const { return m_untilReleased; }

    // Only the reply body for a command text, as the controller computes it.
    std::string replyBody(const std::string& command);

private:
    std::optional<std::string> commandOf(std::string_view frame) const;
    // spoilt: the checksum is spoilt on purpose, as for Faults::badChecksum.
    std::string frameReply(const std::string& command, const std::string& body, Link link, bool spoilt) const;
    int entryWidth() const;
    std::string cardCommand(const std::string& command);
    std::string eventCommand(const std::string& command);

    int m_typeNo;
    int m_address;
    std::string m_model;
    Clock m_clock{2008, 1, 1, 0, 0, 0};
    std::map<long long, std::string> m_cards;
    std::deque<std::string> m_events;
    std::vector<std::string> m_commands;
    struct Held {
        std::string reply;
        int framesLeft; // frames the line takes before the reply goes out
    };
    std::vector<Held> m_late;
    long long m_requests = 0; // frames for this controller so far
    int m_lateness = 0;
    bool m_untilReleased = false;
};

// What the simulator program takes as input, checked against the protocol tables: each check
// gives nothing when the value is one a controller of the type holds, else what is wrong.
// The program refuses the rest; a fault on purpose is a fault of Faults.
// An address that the type's frame carries (type 31 frames carry none).
std::optional<std::string> addressFault(int deviceTypeNo, long long address);
// The largest card number the punches of the type carry; 0 for a type that keeps no events.
// Type 2 carries 7 digits from protocol version 5 on (its "IM" record of 34 characters), else 4.
long long largestCard(int deviceTypeNo, int protocolVersion);
// An event record as a controller of the type (and, for type 2, version) reports it: its
// length, printable characters, digits where the record has numbers, a date and time that
// exist.
std::optional<std::string> recordFault(int deviceTypeNo, int protocolVersion, std::string_view record);

// Event records as the controllers report them.
struct SimTime {
    int year, month, day, hour, minute, second;
};
// Family 1: 20 characters, a device event code and a 4-digit card.
std::string family1Record(const SimTime& when, int card, int deviceCode);
// Type 2 "IM" record (version 5): reader, time, card text (4 or 7 digits: 31 or 34 characters),
// kind letter, point, kind code and the 7-character sequence.
std::string type2ImRecord(int reader, const SimTime& when, const std::string& cardText, char kind, int point, int code,
                          const std::string& sequence);
// Type 2 "IA" record (version 4): as the "IM" record without the sequence.
std::string type2IaRecord(int reader, const SimTime& when, const std::string& cardText, char kind, int point, int code);
// Family 3: 29 characters; extra -1 is written as "-".
std::string family3Record(int door, const SimTime& when, std::uint32_t card, int event, int extra);
// Type 5: 25 characters, a 6-digit card and the event digit.
std::string type5Record(const SimTime& when, int card, int eventDigit);

} // namespace qz::devsim
