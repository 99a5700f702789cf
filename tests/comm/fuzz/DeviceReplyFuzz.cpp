// libFuzzer target: every reply check and decoder of the device protocol over arbitrary bytes.
// The bytes are read in place (libFuzzer's own exact-size buffer), so AddressSanitizer reports
// any read past a reply's end.
#include "DeviceCommands.h"
#include "DeviceFrame.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace qz::device;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static constexpr int types[] = {1, 2, 3, 5, 9, 31, 51, 81, 101, 105, 203};
    static constexpr Transport transports[] = {Transport::Serial, Transport::TcpClient, Transport::TcpServer,
                                               Transport::Udp};
    for (int type : types) {
        for (Transport transport : transports) {
            const ReplyKind kind = replyKindOf(type).value_or(ReplyKind::Raw);
            checkReply(kind, transport, type, 1, input);
            ReplyAssembler assembler(kind, transport);
            assembler.add(input);
        }
        replyOwner(replyKindOf(type).value_or(ReplyKind::Raw), type, 1, "IA", input);
        for (int version : {0, 5}) {
            for (bool rModel : {false, true}) {
                const DeviceProfile device{type, version, rModel};
                decodeEvent(device, EventRead::Remove, input);
                decodeEvent(device, EventRead::Keep, input);
            }
        }
        decodePreviousEvent(type, input);
        decodeCardData(type, input);
        decodeEventCount(type, input);
    }
    checkReply(ReplyKind::Raw, Transport::Serial, 0, 0, input);
    decodeClock(input);
    decodeVersion(input);
    linkIdOfAnswer(input);
    return 0;
}
