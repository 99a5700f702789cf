// qzdevsim: simulated controllers on a pseudo-terminal, a TCP or a UDP port, for trying the
// communication library without hardware.
//
//   qzdevsim --device TYPE:ADDRESS [--device ...] [--model TEXT] [--fault NAME ...]
//            (--pty | --tcp-listen PORT | --udp PORT | --tcp-dial HOST:PORT:LINKID)
//
// Faults: bad-checksum, wrong-address, low-byte-first, silent, split, noise, slow (500 ms
// delay), 9600 (byte pacing of a 9600-baud line). It runs until interrupted.
#include "SimLine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

int usage()
{
    std::fprintf(stderr, "usage: qzdevsim --device TYPE:ADDRESS [--device ...] [--model TEXT] [--fault NAME ...]\n"
                         "                (--pty | --tcp-listen PORT | --udp PORT | --tcp-dial HOST:PORT:LINKID)\n");
    return 2;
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
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--pty") {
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
    for (const auto& [type, address] : devices) {
        SimController& controller = line.add(type, address);
        controller.setModelText(model);
        controller.faults = faults;
    }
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
