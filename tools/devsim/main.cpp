// qzdevsim: simulated controllers on a pseudo-terminal, a TCP or a UDP port, for trying the
// communication library without hardware.
//
//   qzdevsim --device TYPE:ADDRESS [--device ...] [--model TEXT] [--fault NAME ...]
//            [--events ADDRESS:COUNT[:CARD,...] ...] [--events-file ADDRESS:FILE ...]
//            (--pty | --tcp-listen PORT | --udp PORT | --tcp-dial HOST:PORT:LINKID)
//   qzdevsim --list-families
//
// Faults: bad-checksum, wrong-address, low-byte-first, silent, split, noise, slow (500 ms
// delay), 9600 (byte pacing of a 9600-baud line). --events fills the event memory of the
// controller at that address with COUNT punches, one second apart up to now, by the cards of
// the list in turn (card 1000 + n without one); --events-file loads event records as the
// controller reports them, one a line. It runs until interrupted.
#include "SimLine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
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

// The families the simulator speaks: their types, frames and event records.
const char* const kFamilies[] = {
    "family 1   types 1, 9                 CRC frame, 3-digit address; \"IA\" records of 20 characters, \"IB\" deletes",
    "family 2   type 2                     CRC frame, 4-digit address; model V5: \"IM\" records of 31 characters with a "
    "sequence, \"IN\"+sequence deletes; model V4: \"IA\" records of 24 characters, \"IB\" deletes",
    "family 3   types 3, 4, 6, 7, 8, 51, 81  CRC frame, 4-digit address; \"IA\" records of 29 characters, \"IB\" deletes",
    "type 5     type 5                     CRC frame, 4-digit address; \"IA\" records of 25 characters, \"IB\" deletes",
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
                         "device types:\n");
    for (const char* family : kFamilies)
        std::fprintf(stderr, "  %s\n", family);
    return 2;
}

SimTime simTime(std::time_t when)
{
    std::tm t{};
    localtime_r(&when, &t);
    return SimTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// A punch of card number card at the given time, as a controller of the type records it;
// empty for a type that keeps no events.
std::string punchRecord(const SimController& controller, const SimTime& when, long long card, int sequence)
{
    const auto digits = [card](int width) {
        char text[16];
        std::snprintf(text, sizeof text, "%0*lld", width, card);
        return std::string(text).substr(std::strlen(text) - std::size_t(width));
    };
    switch (controller.deviceTypeNo()) {
    case 1: case 9:
        return family1Record(when, int(card % 10000), 11);
    case 2:
        if (controller.protocolVersion() >= 5) {
            char text[16];
            std::snprintf(text, sizeof text, "%07d", sequence % 10000000);
            return type2ImRecord(1, when, digits(4), 'A', 0, 1, text);
        }
        return type2IaRecord(1, when, digits(4), 'A', 0, 1);
    case 3: case 4: case 6: case 7: case 8: case 51: case 81:
        return family3Record(1, when, std::uint32_t(card), 11, 0);
    case 5:
        return type5Record(when, int(card % 1000000), 1);
    default:
        return {};
    }
}

// What --events and --events-file ask for one controller.
struct EventLoad {
    int address = 0;
    int count = 0;
    std::vector<long long> cards;
    std::string file;
};

bool parseEvents(const std::string& value, EventLoad& load)
{
    const std::size_t first = value.find(':');
    if (first == std::string::npos)
        return false;
    load.address = std::atoi(value.substr(0, first).c_str());
    const std::size_t second = value.find(':', first + 1);
    const std::string count = value.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos)
        return false;
    load.count = std::atoi(count.c_str());
    if (second == std::string::npos)
        return load.address > 0;
    std::string rest = value.substr(second + 1) + ",";
    for (std::size_t start = 0, comma; (comma = rest.find(',', start)) != std::string::npos; start = comma + 1) {
        const std::string card = rest.substr(start, comma - start);
        if (card.empty() || card.find_first_not_of("0123456789") != std::string::npos || card.size() > 10)
            return false;
        load.cards.push_back(std::atoll(card.c_str()));
    }
    return load.address > 0;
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
            std::fprintf(stderr, "qzdevsim: no controller at address %d\n", load.address);
            return false;
        }
        std::lock_guard lock(line.mutex());
        if (!load.file.empty()) {
            std::ifstream in(load.file);
            if (!in) {
                std::fprintf(stderr, "qzdevsim: %s cannot be read\n", load.file.c_str());
                return false;
            }
            for (std::string record; std::getline(in, record);) {
                while (!record.empty() && (record.back() == '\r' || record.back() == ' '))
                    record.pop_back();
                if (!record.empty() && record.front() != '#')
                    controller->addEvent(record);
            }
        } else {
            const std::time_t now = std::time(nullptr);
            for (int n = 0; n < load.count; ++n) {
                const long long card = load.cards.empty() ? 1000 + n : load.cards[std::size_t(n) % load.cards.size()];
                const std::string record =
                    punchRecord(*controller, simTime(now - load.count + 1 + n), card, int(controller->events().size()) + 1);
                if (record.empty()) {
                    std::fprintf(stderr, "qzdevsim: a controller of type %d keeps no events\n", controller->deviceTypeNo());
                    return false;
                }
                controller->addEvent(record);
            }
        }
        std::printf("controller %d:%d holds %zu events\n", controller->deviceTypeNo(), controller->address(),
                    controller->events().size());
    }
    return true;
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
            return usage();
        } else if (option == "--device") {
            int type = 0;
            int address = 0;
            if (std::sscanf(argv[++i], "%d:%d", &type, &address) != 2)
                return usage();
            devices.emplace_back(type, address);
        } else if (option == "--model") {
            model = argv[++i];
        } else if (option == "--fault") {
            if (!applyFault(faults, argv[++i]))
                return usage();
        } else if (option == "--events") {
            EventLoad load;
            if (!parseEvents(argv[++i], load))
                return usage();
            loads.push_back(load);
        } else if (option == "--events-file") {
            const std::string value = argv[++i];
            const std::size_t colon = value.find(':');
            EventLoad load;
            load.address = colon == std::string::npos ? 0 : std::atoi(value.substr(0, colon).c_str());
            load.file = colon == std::string::npos ? std::string() : value.substr(colon + 1);
            if (load.address <= 0 || load.file.empty())
                return usage();
            loads.push_back(load);
        } else if (option == "--tcp-listen" || option == "--udp" || option == "--tcp-dial") {
            mode = option;
            endpoint = argv[++i];
        } else {
            return usage();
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
    bool opened = false;
    if (mode == "--pty") {
        std::string path;
        opened = line.openPty(path);
        if (opened)
            std::printf("pty %s\n", path.c_str());
    } else if (mode == "--tcp-listen" || mode == "--udp") {
        int port = std::atoi(endpoint.c_str());
        opened = mode == "--udp" ? line.listenUdp(port) : line.listenTcp(port);
        if (opened)
            std::printf("%s %d\n", mode == "--udp" ? "udp" : "tcp", port);
    } else {
        char host[64] = {};
        int port = 0;
        int linkId = 0;
        if (std::sscanf(endpoint.c_str(), "%63[^:]:%d:%d", host, &port, &linkId) != 3)
            return usage();
        opened = line.dialTcp(host, port, linkId);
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
