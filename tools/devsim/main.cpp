// qzdevsim: simulated controllers on a pseudo-terminal, a TCP or a UDP port, for trying the
// communication library without hardware.
//
//   qzdevsim --device TYPE:ADDRESS [--device ...] [--model TEXT] [--fault NAME ...]
//            [--events ADDRESS:COUNT[:CARD,...] ...] [--events-file ADDRESS:FILE ...]
//            (--pty | --tcp-listen PORT | --udp PORT | --tcp-dial HOST:PORT:LINKID)
//   qzdevsim --list-families
//
// Faults: bad-checksum, wrong-address, low-byte-first, silent, split, noise, slow (500 ms delay),
// 9600 (byte pacing of a 9600-baud line), lost-version (a type-2 controller leaves its first
// version request unanswered), late-version (it answers its first version request late, just before
// the line's answer to the next request), late (3 of every 10 requests answered 1.0 to 1.3 s late,
// the controller's later replies waiting behind the late one), late-unordered (the same, the later
// replies going out at once and the late one after them), late-spoilt (as late, each late reply
// with its checksum spoilt). --events fills the event memory of the controller at that address with
// COUNT punches, one second apart up to now, by the cards of the list in turn (card 1000 + n
// without one, from 1000 again past the largest card its type carries); --events-file loads event
// records as the controller reports them, one a line. A controller holds at most kMaxEvents
// records. Input a controller of the type could not hold (an address, a card, a record of another
// length or with a field out of range) is refused with a message naming it, and the program ends;
// so are a port that is not one (0 to 65535 to listen on, 0 taking any free port; 1 to 65535 to
// dial) and two controllers at one address. Faults on purpose are --fault's. It runs until
// interrupted.
#include "SimLine.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace qz::devsim;

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

// The most records one controller holds, and the longest line of a records file.
constexpr long long kMaxEvents = 100000;
constexpr std::size_t kMaxLine = 1024;

// The families the simulator speaks: their types, frames, event records and cards.
const char* const kFamilies[] = {
    "family 1   types 1, 9                 CRC frame, 3-digit address; \"IA\" records of 20 characters, \"IB\" deletes; "
    "cards 0-9999",
    "family 2   type 2                     CRC frame, 4-digit address; model V5: \"IM\" records of 31 or 34 characters with "
    "a sequence, \"IN\"+sequence deletes, cards 0-9999999; model V4: \"IA\" records of 24 or 27 characters, \"IB\" "
    "deletes, cards 0-9999",
    "family 3   types 3, 4, 6, 7, 8, 51, 81  CRC frame, 4-digit address; \"IA\" records of 29 characters, \"IB\" deletes; "
    "cards 0-4294967295",
    "type 5     type 5                     CRC frame, 4-digit address; \"IA\" records of 25 characters, \"IB\" deletes; "
    "cards 0-999999",
    "type 31    type 31                    type-31 frame (no address); answers OK, keeps no events",
    "modules    types 101-107, 201-203     module frame, 2-digit address; answers OK, keeps no events",
};

int usage()
{
    std::fprintf(stderr, "usage: qzdevsim --device TYPE:ADDRESS [--device ...] [--model TEXT] [--fault NAME ...]\n"
                         "                [--events ADDRESS:COUNT[:CARD,...] ...] [--events-file ADDRESS:FILE ...]\n"
                         "                (--pty | --tcp-listen PORT | --udp PORT | --tcp-dial HOST:PORT:LINKID)\n"
                         "       qzdevsim --list-families\n"
                         "faults: bad-checksum wrong-address low-byte-first silent split noise slow 9600\n"
                         "        lost-version late-version late late-unordered late-spoilt\n"
                         "a controller holds at most %lld records; a records file has lines of at most %zu characters\n"
                         "device types:\n",
                 kMaxEvents, kMaxLine);
    for (const char* family : kFamilies)
        std::fprintf(stderr, "  %s\n", family);
    return 2;
}

// An option whose value the simulator cannot take: the message, then the usage.
int refuse(const std::string& option, const std::string& why)
{
    std::fprintf(stderr, "qzdevsim: %s: %s\n", option.c_str(), why.c_str());
    return usage();
}

SimTime simTime(std::time_t when)
{
    std::tm t{};
    localtime_r(&when, &t);
    return SimTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// A number of digits only, at most the given value; nothing otherwise (no sign, no blank, no
// overflow).
std::optional<long long> boundedNumber(const std::string& text, long long largest)
{
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    unsigned long long value = 0;
    for (char c : text) {
        value = value * 10 + unsigned(c - '0');
        if (value > static_cast<unsigned long long>(largest))
            return std::nullopt;
    }
    return static_cast<long long>(value);
}

// A punch of card number card at the given time, as a controller of the type records it;
// empty for a type that keeps no events. The card fits the type (largestCard()).
std::string punchRecord(const SimController& controller, const SimTime& when, long long card, int sequence)
{
    char digits[16];
    switch (controller.deviceTypeNo()) {
    case 1: case 9:
        return family1Record(when, int(card), 11);
    case 2:
        std::snprintf(digits, sizeof digits, card > 9999 ? "%07lld" : "%04lld", card);
        if (controller.protocolVersion() >= 5) {
            char text[16];
            std::snprintf(text, sizeof text, "%07d", sequence % 10000000);
            return type2ImRecord(1, when, digits, 'A', 0, 1, text);
        }
        return type2IaRecord(1, when, digits, 'A', 0, 1);
    case 3: case 4: case 6: case 7: case 8: case 51: case 81:
        return family3Record(1, when, std::uint32_t(card), 11, 0);
    case 5:
        return type5Record(when, int(card), 1);
    default:
        return {};
    }
}

// What --events and --events-file ask for one controller, and the option as given.
struct EventLoad {
    std::string option;
    int address = 0;
    long long count = 0;
    std::vector<long long> cards;
    std::string file;
};

// ADDRESS:COUNT[:CARD,...]; false with the fault in error.
bool parseEvents(const std::string& value, EventLoad& load, std::string& error)
{
    const std::size_t first = value.find(':');
    const std::optional<long long> address = boundedNumber(value.substr(0, first), 9999);
    if (first == std::string::npos || !address) {
        error = "the address is not a number of 0 to 9999";
        return false;
    }
    load.address = int(*address);
    const std::size_t second = value.find(':', first + 1);
    const std::string count = value.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    const std::optional<long long> events = boundedNumber(count, kMaxEvents);
    if (!events) {
        error = "the count \"" + count + "\" is not a number of 0 to " + std::to_string(kMaxEvents);
        return false;
    }
    load.count = *events;
    if (second == std::string::npos)
        return true;
    const std::string rest = value.substr(second + 1) + ",";
    for (std::size_t start = 0, comma; (comma = rest.find(',', start)) != std::string::npos; start = comma + 1) {
        const std::string card = rest.substr(start, comma - start);
        const std::optional<long long> number = boundedNumber(card, 9999999999LL);
        if (!number) {
            error = "the card \"" + card + "\" is not a number of at most 10 digits";
            return false;
        }
        load.cards.push_back(*number);
    }
    return true;
}

// The records of a file, one a line ('#' starts a comment, blank lines and trailing blanks
// are skipped); false with the fault on stderr, naming the line.
bool readRecords(const EventLoad& load, const SimController& controller, std::vector<std::string>& records)
{
    struct stat info{};
    if (::stat(load.file.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "qzdevsim: %s: %s is a folder, not a file of records\n", load.option.c_str(), load.file.c_str());
        return false;
    }
    std::FILE* in = std::fopen(load.file.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "qzdevsim: %s: %s cannot be read: %s\n", load.option.c_str(), load.file.c_str(),
                     std::strerror(errno));
        return false;
    }
    const auto refuse = [&](long long line, const std::string& why) {
        std::fprintf(stderr, "qzdevsim: %s line %lld: %s\n", load.file.c_str(), line, why.c_str());
        std::fclose(in);
        return false;
    };
    long long lineNo = 0;
    for (bool more = true; more;) {
        std::string line;
        int c = 0;
        while ((c = std::fgetc(in)) != EOF && c != '\n') {
            if (line.size() == kMaxLine)
                return refuse(lineNo + 1, "longer than " + std::to_string(kMaxLine) + " characters");
            line += char(c);
        }
        if (std::ferror(in))
            return refuse(lineNo + 1, std::string("cannot be read: ") + std::strerror(errno));
        more = c != EOF;
        if (!more && line.empty())
            break;
        ++lineNo;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        if (const std::optional<std::string> fault =
                recordFault(controller.deviceTypeNo(), controller.protocolVersion(), line))
            return refuse(lineNo, *fault);
        if (static_cast<long long>(controller.events().size() + records.size()) >= kMaxEvents)
            return refuse(lineNo, "controller " + std::to_string(controller.address()) + " would hold more than "
                                      + std::to_string(kMaxEvents) + " records");
        records.push_back(std::move(line));
    }
    std::fclose(in);
    return true;
}

// Fills the controllers' event memories; false with a message on stderr.
bool loadEvents(SimLine& line, const std::vector<SimController*>& controllers, const std::vector<EventLoad>& loads)
{
    for (const EventLoad& load : loads) {
        SimController* controller = nullptr;
        for (SimController* candidate : controllers)
            if (candidate->address() == load.address)
                controller = candidate;
        if (!controller) {
            std::fprintf(stderr, "qzdevsim: %s: no controller at address %d\n", load.option.c_str(), load.address);
            return false;
        }
        const int type = controller->deviceTypeNo();
        const long long largest = largestCard(type, controller->protocolVersion());
        if (largest == 0) {
            std::fprintf(stderr, "qzdevsim: %s: a controller of type %d keeps no events\n", load.option.c_str(), type);
            return false;
        }
        std::lock_guard lock(line.mutex());
        std::vector<std::string> records;
        if (!load.file.empty()) {
            if (!readRecords(load, *controller, records))
                return false;
        } else {
            for (long long card : load.cards) {
                if (card > largest) {
                    std::fprintf(stderr, "qzdevsim: %s: card %lld does not fit a controller of type %d (0 to %lld)\n",
                                 load.option.c_str(), card, type, largest);
                    return false;
                }
            }
            if (static_cast<long long>(controller->events().size()) + load.count > kMaxEvents) {
                std::fprintf(stderr, "qzdevsim: %s: controller %d would hold more than %lld records\n", load.option.c_str(),
                             load.address, kMaxEvents);
                return false;
            }
            const std::time_t now = std::time(nullptr);
            for (long long n = 0; n < load.count; ++n) {
                const long long card =
                    load.cards.empty() ? 1000 + n % (largest - 999) : load.cards[std::size_t(n) % load.cards.size()];
                records.push_back(punchRecord(*controller, simTime(now - std::time_t(load.count) + 1 + std::time_t(n)), card,
                                              int(controller->events().size() + records.size()) + 1));
            }
        }
        for (const std::string& record : records)
            controller->addEvent(record);
        std::printf("controller %d:%d holds %zu events\n", type, controller->address(), controller->events().size());
    }
    return true;
}

// A TCP or UDP port number of lowest to 65535; nothing otherwise.
std::optional<int> portNumber(const std::string& text, int lowest)
{
    const std::optional<long long> port = boundedNumber(text, 65535);
    if (!port || *port < lowest)
        return std::nullopt;
    return int(*port);
}

bool applyFault(Faults& faults, const std::string& name)
{
    if (name == "bad-checksum")
        faults.badChecksum = true;
    else if (name == "wrong-address")
        faults.wrongAddress = true;
    else if (name == "low-byte-first")
        faults.lowByteFirst = true;
    else if (name == "silent")
        faults.silent = true;
    else if (name == "split")
        faults.splitReply = true;
    else if (name == "noise")
        faults.noiseBefore = true;
    else if (name == "slow")
        faults.delayMs = 500;
    else if (name == "9600")
        faults.pace9600 = true;
    else if (name == "lost-version")
        faults.lostVersionReplies = 1;
    else if (name == "late-version")
        faults.lateVersionReplies = 1;
    else if (name == "late" || name == "late-unordered" || name == "late-spoilt") {
        faults.lateShare = 30;
        faults.lateMs = 1000;
        faults.lateInOrder = name != "late-unordered";
        faults.lateSpoilt = name == "late-spoilt";
    }
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    SimLine line;
    Faults faults;
    std::string model = "KM-V5";
    std::string mode;
    std::string endpoint;
    std::vector<std::pair<int, int>> devices;
    std::vector<EventLoad> loads;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--list-families") {
            for (const char* family : kFamilies)
                std::printf("%s\n", family);
            return 0;
        } else if (option == "--pty") {
            mode = option;
        } else if (!hasValue) {
            return refuse(option, "a value is missing, or there is no such option");
        } else if (option == "--device") {
            const std::string value = argv[++i];
            const std::size_t colon = value.find(':');
            const std::optional<long long> type = boundedNumber(value.substr(0, colon), 9999);
            const std::optional<long long> address =
                colon == std::string::npos ? std::nullopt : boundedNumber(value.substr(colon + 1), 9999999999LL);
            if (!type || !address)
                return refuse(option + " " + value, "not TYPE:ADDRESS, two numbers");
            if (const std::optional<std::string> fault = addressFault(int(*type), *address))
                return refuse(option + " " + value, *fault);
            // The controllers of a line answer to their addresses, and --events names them by it.
            for (const auto& [otherType, otherAddress] : devices)
                if (otherAddress == *address)
                    return refuse(option + " " + value,
                                  "address " + std::to_string(*address) + " is taken by --device "
                                      + std::to_string(otherType) + ":" + std::to_string(otherAddress)
                                      + "; each controller of the line needs an address of its own");
            devices.emplace_back(int(*type), int(*address));
        } else if (option == "--model") {
            model = argv[++i];
        } else if (option == "--fault") {
            if (!applyFault(faults, argv[++i]))
                return refuse(option + " " + argv[i], "no such fault");
        } else if (option == "--events") {
            EventLoad load;
            load.option = option + " " + argv[++i];
            std::string error;
            if (!parseEvents(argv[i], load, error))
                return refuse(load.option, error);
            loads.push_back(load);
        } else if (option == "--events-file") {
            const std::string value = argv[++i];
            const std::size_t colon = value.find(':');
            EventLoad load;
            load.option = option + " " + value;
            const std::optional<long long> address =
                colon == std::string::npos ? std::nullopt : boundedNumber(value.substr(0, colon), 9999);
            load.file = colon == std::string::npos ? std::string() : value.substr(colon + 1);
            if (!address || load.file.empty())
                return refuse(load.option, "not ADDRESS:FILE");
            load.address = int(*address);
            loads.push_back(load);
        } else if (option == "--tcp-listen" || option == "--udp") {
            mode = option;
            endpoint = argv[++i];
            if (!portNumber(endpoint, 0))
                return refuse(option + " " + endpoint, "not a port number of 0 to 65535 (0: any free port)");
        } else if (option == "--tcp-dial") {
            mode = option;
            endpoint = argv[++i];
            const std::size_t first = endpoint.find(':');
            const std::size_t second = first == std::string::npos ? first : endpoint.find(':', first + 1);
            if (first == 0 || second == std::string::npos)
                return refuse(option + " " + endpoint, "not HOST:PORT:LINKID");
            if (!portNumber(endpoint.substr(first + 1, second - first - 1), 1))
                return refuse(option + " " + endpoint, "the port is not a number of 1 to 65535");
            if (!boundedNumber(endpoint.substr(second + 1), 9999))
                return refuse(option + " " + endpoint, "the link id is not a number of 0 to 9999");
        } else {
            return refuse(option, "no such option");
        }
    }
    if (devices.empty() || mode.empty())
        return usage();
    // Every controller takes the same model text and faults.
    std::vector<SimController*> controllers;
    for (const auto& [type, address] : devices) {
        SimController& controller = line.add(type, address);
        controller.setModelText(model);
        controller.faults = faults;
        controllers.push_back(&controller);
    }
    if (!loadEvents(line, controllers, loads))
        return 1;
    // A host that drops its link while an answer goes out ends nothing here.
    std::signal(SIGPIPE, SIG_IGN);
    bool opened = false;
    if (mode == "--pty") {
        std::string path;
        opened = line.openPty(path);
        if (opened)
            std::printf("pty %s\n", path.c_str());
    } else if (mode == "--tcp-listen" || mode == "--udp") {
        int port = *portNumber(endpoint, 0);
        opened = mode == "--udp" ? line.listenUdp(port) : line.listenTcp(port);
        if (opened)
            std::printf("%s %d\n", mode == "--udp" ? "udp" : "tcp", port);
    } else {
        const std::size_t first = endpoint.find(':');
        const std::size_t second = endpoint.find(':', first + 1);
        opened = line.dialTcp(endpoint.substr(0, first), *portNumber(endpoint.substr(first + 1, second - first - 1), 1),
                              int(*boundedNumber(endpoint.substr(second + 1), 9999)));
    }
    if (!opened) {
        std::fprintf(stderr, "qzdevsim: %s\n", line.error().c_str());
        return 1;
    }
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        ::pause();
    line.close();
    return 0;
}
