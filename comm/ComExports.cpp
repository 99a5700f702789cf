// Exports of QZCom: the plug-in protocol, the string cipher and key store, and the device
// engine's exports, which drive the one engine of the library and its communication monitor
// from the host's thread.
#include "Cipher.h"
#include "Clock.h"
#include "CommunicationMonitor.h"
#include "DeviceCommander.h"
#include "Engine.h"
#include "KeyState.h"
#include "KeyStore.h"

#include "qz/ExportTypes.h"
#include "qz/Guard.h"

#include <QCoreApplication>
#include <QPointer>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

using namespace qz;
using namespace qz::com;

namespace {

// The clock the engine reads: the system's, unless a host lends one of its own for as long as
// it holds the communication open (QZComLendClock, which only the library's test build exports:
// its tests run the simulated controllers' time on it).
class LibraryClock final : public Clock {
public:
    // Each override asks target() afresh, so a lent or returned clock takes effect at the next
    // call, though a wait already running finishes on the clock it began with.
    std::int64_t nowMs() const override { return target().nowMs(); }
    void sleepMs(int milliseconds) override { target().sleepMs(milliseconds); }
    int waitForInput(pollfd* fds, int count, int milliseconds) override
    {
        return target().waitForInput(fds, count, milliseconds);
    }
    bool isSystem() const override { return target().isSystem(); }
    // Keeps the bare pointer without owning it, so the lent clock must stay alive until another is
    // lent or null is passed.
    void lend(Clock* clock) { m_lent = clock; }

private:
    Clock& target() const
    {
        // The pointer is loaded once into a local, so the null test and the dereference see the
        // same value even if lend() runs on another thread in between.
        Clock* lent = m_lent.load();
        return lent ? *lent : systemClock();
    }
    std::atomic<Clock*> m_lent{nullptr};
};

LibraryClock& libraryClock()
{
    // A function-local static is built on first use and just once, even when several threads
    // arrive together.
    static LibraryClock clock;
    return clock;
}

// The engine lives as long as the library: its rings outlive every caller waiting on them.
Engine& engine()
{
    // Evaluating libraryClock() here completes the clock before the engine. Statics are destroyed
    // in reverse order, so the clock is still there while the engine shuts down.
    static Engine instance(libraryClock(), libraryFolder());
    return instance;
}

// The communication monitor while the communication is open; deleted before the library goes.
struct MonitorHolder {
    // QPointer turns null when the window is deleted elsewhere, so neither the destructor nor
    // openCommunication() works on a dead pointer.
    QPointer<TfrmCommunicationMonitor> window;
    ~MonitorHolder()
    {
        // Without an application the process is ending and the window is gone with it.
        if (QCoreApplication::instance())
            delete window;
    }
};

MonitorHolder& monitor()
{
    engine(); // the engine outlives the window that shows it
    // Built after the engine's static, and therefore destroyed before it. Dropping the engine()
    // call above would leave that order to whichever of the two was used first.
    static MonitorHolder holder;
    return holder;
}

// Reads the settings and creates the monitor once, hidden.
bool openCommunication()
{
    // A failed opening returns before the monitor is touched, so no window is created for a
    // communication that is not open.
    if (!engine().openCommunication())
        return false;
    // The window is null on the first opening and again after CloseCommunication has deleted it. A
    // repeated opening while it exists keeps the same window.
    if (!monitor().window)
        monitor().window = TfrmCommunicationMonitor::create(engine());
    return true;
}

DeviceCommander& commander()
{
    // Shared by the exports below. Passing engine() to the constructor also makes sure that the
    // engine is built first and destroyed last.
    static DeviceCommander instance(engine());
    return instance;
}

// Copies a text with its terminating zero into a caller's buffer of 1025 bytes.
void copyReply(const std::string& text, char* out)
{
    if (!out)
        return;
    // A longer text is cut to kSlotTextMax characters, which leaves room for the zero written
    // after them. The copy goes by length, so zero bytes inside the text are copied as well.
    const std::size_t length = std::min<std::size_t>(text.size(), kSlotTextMax);
    std::memcpy(out, text.data(), length);
    out[length] = 0;
}

std::string textOf(const char* text)
{
    // Reads at most one character past kSlotTextMax. A text that is too long therefore arrives
    // with kSlotTextMax + 1 characters and can still be told from one of exactly the permitted
    // length. Null becomes an empty string.
    return text ? std::string(text, strnlen(text, kSlotTextMax + 1)) : std::string();
}

template <typename T>
void put(T* out, T value)
{
    // A null pointer means that the caller does not want this value; the event and clock exports
    // rely on it to make their outputs optional.
    if (out)
        *out = value;
}

// Writes a delivered event through the caller's pointers (DeviceNo excluded).
void putEvent(const DeliveredEvent& e, int* door, int* card, int* year, int* month, int* day, int* hour,
              int* minute, int* second, int* event, int* extra)
{
    put(door, e.door);
    put(card, e.card);
    // The time fields sit in e.when in the order year, month, day, hour, minute, second, so index
    // 0 is the year and index 5 the second.
    put(year, e.when[0]);
    put(month, e.when[1]);
    put(day, e.when[2]);
    put(hour, e.when[3]);
    put(minute, e.when[4]);
    put(second, e.when[5]);
    put(event, e.event);
    put(extra, e.extra);
}

KeyStore machineKeyStore()
{
    // The store is looked up anew on each call, so a changed KeyStoreFile setting counts from the
    // next key export on, without reloading the library.
    return KeyStore::forProgramFolder(libraryFolder());
}

void copyOut(const std::string& text, char* out)
{
    // The extra byte is the terminating zero. There is no size check here: the caller's buffer
    // must fit the longest result that maxChars permits.
    std::memcpy(out, text.c_str(), text.size() + 1);
}

void encodeTextInto(const cipher::Key& key, const char* text, char* out, std::size_t maxChars)
{
    // With a null argument nothing is written, not even the terminating zero.
    if (!text || !out)
        return;
    // The output is emptied before the encoding, so it holds a valid empty string if that fails.
    // As this happens before text is read, text and out must be separate buffers.
    out[0] = 0;
    // Reading one character past the limit is enough to refuse a text that is too long.
    const std::string_view plain(text, strnlen(text, maxChars + 1));
    // The digits cover the padded length: 5 characters fill one block of 8 bytes and give 16
    // digits, 17 bytes with the zero. At the limit of 248 characters the buffer needs 497 bytes,
    // at 1016 it needs 2033.
    copyOut(cipher::encodeText(key, plain, maxChars), out);
}

char* decodeTextInto(const cipher::Key& key, const char* hex, char* out, std::size_t maxChars)
{
    // The caller gets its own pointer back in either case, so a null out comes back as null and a
    // null hex leaves the buffer as it was.
    if (!hex || !out)
        return out;
    out[0] = 0;
    // One digit past the limit is enough for decodeText to refuse the input: with maxChars 248,
    // 496 digits are decoded, while 497 or more are seen as 497 and give an empty text.
    const std::string_view digits(hex, strnlen(hex, 2 * maxChars + 1));
    copyOut(cipher::decodeText(key, digits, maxChars), out);
    return out;
}

} // namespace

// ---- Plug-in protocol ---------------------------------------------------------------------

QZ_EXPORT int SetGlobalFunction(void* common, void* language, void* userRight, void* com,
                                void* /*utility*/, int /*reserved*/)
{
    guarded([&] { engine().setGlobalFunction(common, language, userRight, com); });
    // The result is 1 whatever became of the call above, so a host cannot read success from it.
    return 1;
}
QZ_CHECK_EXPORT(SetGlobalFunction);

QZ_EXPORT int SetADOConnection(QSqlDatabase* connection)
{
    engine().setHostConnection(connection);
    return 1;
}
QZ_CHECK_EXPORT(SetADOConnection);

QZ_EXPORT int CheckFormStatus()
{
    return 0;
}
QZ_CHECK_EXPORT(CheckFormStatus);

// ---- String cipher and key store ----------------------------------------------------------

QZ_EXPORT void GetDESKey()
{
    guarded([] {
        // The key starts as the current stored key because read() may change none or just some of
        // its bytes. With no file or section the same key is stored again; a value that is not an
        // integer leaves that byte and the later ones as they were.
        cipher::Key key = storedKey();
        machineKeyStore().read(key);
        setStoredKey(key);
    });
}
QZ_CHECK_EXPORT(GetDESKey);

QZ_EXPORT void SetDESKey()
{
    // Changes the file alone. The key in memory stays in use until GetDESKey reads the store
    // again, and the all-zero key then selects the default keys of the text and binary functions.
    guarded([] { machineKeyStore().writeZeroKey(); });
}
QZ_CHECK_EXPORT(SetDESKey);

QZ_EXPORT void SetRandDESKey()
{
    // As with SetDESKey, the new key comes into use with the next GetDESKey. Texts encoded under
    // the old key can then no longer be decoded, so decode them before that.
    guarded([] { machineKeyStore().writeRandomKey(); });
}
QZ_CHECK_EXPORT(SetRandDESKey);

QZ_EXPORT void SetQZKey(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8)
{
    // The eight bytes are put together first and stored as one atomic value, so an encode on
    // another thread sees the old key or the new one, not a mixture.
    setQZStore(cipher::qzStoreFromArguments({a1, a2, a3, a4, a5, a6, a7, a8}));
}
QZ_CHECK_EXPORT(SetQZKey);

QZ_EXPORT void StringEncode(const char* text, char* out)
{
    guarded([&] {
        // The working key is built from a copy of the stored key, so a key change during the call
        // does not affect the text being encoded.
        encodeTextInto(cipher::textWorkingKey(storedKey()), text, out, cipher::kTextMaxChars);
    });
}
QZ_CHECK_EXPORT(StringEncode);

QZ_EXPORT char* StringDecode(const char* hex, char* out)
{
    return guarded(out, [&] {
        // Gives back the text only if the stored key is the one it was encoded under; a GetDESKey
        // in between may have changed it.
        return decodeTextInto(cipher::textWorkingKey(storedKey()), hex, out, cipher::kTextMaxChars);
    });
}
QZ_CHECK_EXPORT(StringDecode);

QZ_EXPORT void BinaryStringEncode(unsigned char* buffer, int count)
{
    // With a count of 20, the first 16 bytes are enciphered as two blocks and the last 4 stay
    // plain.
    cipher::encodeBinary(cipher::binaryWorkingKey(storedKey()), buffer, count);
}
QZ_CHECK_EXPORT(BinaryStringEncode);

QZ_EXPORT void BinaryStringDecode(unsigned char* buffer, int count)
{
    // The key advances with each block and starts anew with each call, so a buffer must be decoded
    // from the same starting point as it was encoded. Decoding the second 8 bytes of a 16-byte
    // buffer on their own would use the key step of the first block.
    cipher::decodeBinary(cipher::binaryWorkingKey(storedKey()), buffer, count);
}
QZ_CHECK_EXPORT(BinaryStringDecode);

QZ_EXPORT void QZStringEncode(const char* text, char* out)
{
    guarded([&] {
        // Takes its key from the QZ store, which SetQZKey sets; GetDESKey has no influence on it.
        // The higher limit means that out may need up to 2033 bytes.
        encodeTextInto(cipher::qzWorkingKey(qzStore()), text, out, cipher::kQZTextMaxChars);
    });
}
QZ_CHECK_EXPORT(QZStringEncode);

QZ_EXPORT char* QZStringDecode(const char* hex, char* out)
{
    return guarded(out, [&] {
        return decodeTextInto(cipher::qzWorkingKey(qzStore()), hex, out, cipher::kQZTextMaxChars);
    });
}
QZ_CHECK_EXPORT(QZStringDecode);

QZ_EXPORT void QZBinaryStringEncode(unsigned char* buffer, int count)
{
    // Not interchangeable with BinaryStringEncode: the key is derived from the other store and by
    // another rule, so its output needs QZBinaryStringDecode.
    cipher::encodeBinary(cipher::qzWorkingKey(qzStore()), buffer, count);
}
QZ_CHECK_EXPORT(QZBinaryStringEncode);

QZ_EXPORT void QZBinaryStringDecode(unsigned char* buffer, int count)
{
    cipher::decodeBinary(cipher::qzWorkingKey(qzStore()), buffer, count);
}
QZ_CHECK_EXPORT(QZBinaryStringDecode);

// ---- Engine settings ----------------------------------------------------------------------

QZ_EXPORT int SetCommunicationTimeout(int milliseconds)
{
    engine().setTimeoutMs(milliseconds);
    // Echoes the argument rather than asking the engine; GetCommunicationTimeout reports the value
    // that the engine holds.
    return milliseconds;
}
QZ_CHECK_EXPORT(SetCommunicationTimeout);

QZ_EXPORT int SetCommunicationDelay(int milliseconds)
{
    engine().setDelayMs(milliseconds);
    return milliseconds;
}
QZ_CHECK_EXPORT(SetCommunicationDelay);

QZ_EXPORT int SetCommunicationRetryCount(int count)
{
    engine().setRetryCount(count);
    return count;
}
QZ_CHECK_EXPORT(SetCommunicationRetryCount);

QZ_EXPORT int GetCommunicationTimeout()
{
    return engine().timeoutMs();
}
QZ_CHECK_EXPORT(GetCommunicationTimeout);

QZ_EXPORT int GetCommunicationDelay()
{
    return engine().delayMs();
}
QZ_CHECK_EXPORT(GetCommunicationDelay);

QZ_EXPORT int GetCommunicationRetryCount()
{
    return engine().retryCount();
}
QZ_CHECK_EXPORT(GetCommunicationRetryCount);

QZ_EXPORT intptr_t SetOpenDevicePortStatus(intptr_t value)
{
    // Hands the engine a value of pointer size for CheckOpenDevicePortStatus to read back. Despite
    // the name, no port is opened or tested here.
    engine().setHostValue(value);
    return value;
}
QZ_CHECK_EXPORT(SetOpenDevicePortStatus);

QZ_EXPORT intptr_t CheckOpenDevicePortStatus()
{
    return engine().hostValue();
}
QZ_CHECK_EXPORT(CheckOpenDevicePortStatus);

QZ_EXPORT int OpenNetCommunication(int port)
{
    // Gives the engine the port number and reports 1 without looking at any outcome.
    engine().setTcpServerPort(port);
    return 1;
}
QZ_CHECK_EXPORT(OpenNetCommunication);

// ---- Client-mode send --------------------------------------------------------------------

// Sends a packet of 2092 bytes on a connected socket: its length field (bytes 36-39) becomes
// 1024 and its payload (bytes 1065-2088) is enciphered in place. The bytes sent, or -1.
QZ_EXPORT int ClientSendData(int socket, unsigned char* packet)
{
    return guarded(-1, [&] {
        if (!packet)
            return -1;
        constexpr std::uint32_t kPayloadLength = 1024;
        // Writes the length with its lowest byte first: 1024 is 0x400, so packet[35] to packet[38]
        // become 00 04 00 00.
        for (int i = 0; i < 4; ++i)
            packet[35 + i] = static_cast<unsigned char>(kPayloadLength >> (8 * i));
        // Offset 1064 is byte 1065 counted from 1. The 1024 bytes make 128 whole blocks, so no
        // tail is left plain, and the packet's last 4 bytes are not touched. The caller's own
        // buffer is changed: passing the same packet again would encipher the payload twice, so it
        // must be filled anew before each send.
        EncipherPayload(packet + 1064, int(kPayloadLength));
        // MSG_NOSIGNAL turns a connection closed by the peer into a result of -1; without it the
        // signal SIGPIPE would by default end the host process. The result is the number of bytes
        // the socket accepted, which on a stream can be less than 2092.
        return int(::send(socket, packet, 2092, MSG_NOSIGNAL));
    });
}
QZ_CHECK_EXPORT(ClientSendData);

// ---- Engine lifecycle and status -----------------------------------------------------------

QZ_EXPORT int OpenCommunication()
{
    return guarded(0, [] { return openCommunication() ? 1 : 0; });
}
QZ_CHECK_EXPORT(OpenCommunication);

QZ_EXPORT int CloseCommunication()
{
    guarded([] {
        // The engine closes first, while its monitor still exists, and then the window goes. Its
        // QPointer becomes null with the deletion, so the next opening creates a new one; with no
        // window the delete does nothing.
        engine().closeCommunication();
        delete monitor().window;
    });
    return 1;
}
QZ_CHECK_EXPORT(CloseCommunication);

QZ_EXPORT int OpenDevicePort()
{
    return guarded(0, [] {
        // Opens the communication on demand, so the host need not call OpenCommunication first.
        // When it is already open, the opening step is skipped.
        if (!engine().communicationOpen() && !openCommunication())
            return 0;
        return engine().openDevicePort() ? 1 : 0;
    });
}
QZ_CHECK_EXPORT(OpenDevicePort);

QZ_EXPORT int CloseDevicePort()
{
    guarded([] { engine().closeDevicePort(); });
    return 1;
}
QZ_CHECK_EXPORT(CloseDevicePort);

QZ_EXPORT void ShowCommunicationMonitor()
{
    guarded([] {
        // The result of the opening is not needed: if it failed and no window exists, the check
        // below makes the call do nothing.
        if (!engine().communicationOpen())
            openCommunication();
        if (monitor().window)
            monitor().window->showMonitor();
    });
}
QZ_CHECK_EXPORT(ShowCommunicationMonitor);

QZ_EXPORT int SetCommunicationServer(int port, const char* host)
{
    return guarded(0, [&] {
        // As in OpenDevicePort, a closed communication is opened first, and a failure there gives
        // 0 before the server settings are handed over.
        if (!engine().communicationOpen() && !openCommunication())
            return 0;
        return engine().setCommunicationServer(port, textOf(host)) ? 1 : 0;
    });
}
QZ_CHECK_EXPORT(SetCommunicationServer);

QZ_EXPORT int SetDevicePoll(int poll)
{
    return guarded(0, [poll] { return engine().setDevicePoll(poll); });
}
QZ_CHECK_EXPORT(SetDevicePoll);

QZ_EXPORT int GetTotalLinkDevice()
{
    return engine().deviceCount();
}
QZ_CHECK_EXPORT(GetTotalLinkDevice);

QZ_EXPORT int GetCommunicationStatus(int /*ignored*/)
{
    return engine().takeCommunicationStatus();
}
QZ_CHECK_EXPORT(GetCommunicationStatus);

QZ_EXPORT int CheckDevicePortThreadStatus(int kind)
{
    return engine().transportStatus(kind);
}
QZ_CHECK_EXPORT(CheckDevicePortThreadStatus);

// ---- In/out fan-out buffer -----------------------------------------------------------------

QZ_EXPORT int OpenInoutBuffer()
{
    return guarded(0, [] { return engine().inoutBuffer().open(); });
}
QZ_CHECK_EXPORT(OpenInoutBuffer);

QZ_EXPORT int PauseInoutBuffer(int handle, int value)
{
    return guarded(0, [=] { return engine().inoutBuffer().pause(handle, value); });
}
QZ_CHECK_EXPORT(PauseInoutBuffer);

QZ_EXPORT int NoIOInoutBuffer(int handle, int value)
{
    return guarded(0, [=] { return engine().inoutBuffer().setNoIO(handle, value); });
}
QZ_CHECK_EXPORT(NoIOInoutBuffer);

QZ_EXPORT int AddInoutBuffer(int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8, int v9, int v10,
                             int v11)
{
    return guarded(0, [=] {
        // The position of a value is its identity: v1 becomes element 0 and v11 element 10, and
        // GetInoutBuffer hands them out in the same order.
        engine().inoutBuffer().add({v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11});
        return 1;
    });
}
QZ_CHECK_EXPORT(AddInoutBuffer);

QZ_EXPORT int GetInoutBuffer(int handle, int* v1, int* v2, int* v3, int* v4, int* v5, int* v6, int* v7, int* v8,
                             int* v9, int* v10, int* v11)
{
    return guarded(0, [=] {
        InoutEvent e{};
        // With nothing to take, the caller's variables keep their old contents, so the result must
        // be checked before they are used.
        if (!engine().inoutBuffer().take(handle, e))
            return 0;
        int* out[] = {v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11};
        // The pointer array must have as many elements as InoutEvent, in the same order as
        // AddInoutBuffer fills it. The event has already been taken here, so a value whose pointer
        // is null is lost to this reader.
        for (std::size_t i = 0; i < e.size(); ++i)
            put(out[i], e[i]);
        return 1;
    });
}
QZ_CHECK_EXPORT(GetInoutBuffer);

QZ_EXPORT int CloseInoutBuffer(int handle)
{
    return guarded(0, [=] { return engine().inoutBuffer().close(handle); });
}
QZ_CHECK_EXPORT(CloseInoutBuffer);

// ---- Raw exchange ---------------------------------------------------------------------------

namespace {

// Common body of the four exchange exports, which differ in the raw flag and in whether the caller
// gives a timeout; those without one pass 0.
int rawExchange(int deviceNo, int timeoutMs, const char* command, char* reply, bool raw)
{
    return guarded(6, [&] {
        std::string answer;
        const int status = commander().exchange(deviceNo, textOf(command), raw, timeoutMs, answer);
        // The reply buffer is written for status 1 alone. With another status it keeps its old
        // contents, so callers must test the status first.
        if (status == 1)
            copyReply(answer, reply);
        return status;
    });
}

} // namespace

QZ_EXPORT int DeviceTxRxData(int deviceNo, const char* command, char* reply)
{
    return rawExchange(deviceNo, 0, command, reply, true);
}
QZ_CHECK_EXPORT(DeviceTxRxData);

QZ_EXPORT int DeviceTxRxWaitData(int deviceNo, int timeoutMs, const char* command, char* reply)
{
    return rawExchange(deviceNo, timeoutMs, command, reply, true);
}
QZ_CHECK_EXPORT(DeviceTxRxWaitData);

QZ_EXPORT int DeviceSendRecData(int deviceNo, const char* command, char* reply)
{
    return rawExchange(deviceNo, 0, command, reply, false);
}
QZ_CHECK_EXPORT(DeviceSendRecData);

QZ_EXPORT int DeviceSendRecWaitData(int deviceNo, int timeoutMs, const char* command, char* reply)
{
    return rawExchange(deviceNo, timeoutMs, command, reply, false);
}
QZ_CHECK_EXPORT(DeviceSendRecWaitData);

QZ_EXPORT int DeviceSendData(int deviceNo, const char* command)
{
    return guarded(-1, [&] { return commander().post(deviceNo, textOf(command)); });
}
QZ_CHECK_EXPORT(DeviceSendData);

QZ_EXPORT int DeviceRecData(int slot, char* reply)
{
    return guarded(0, [&] {
        std::string answer;
        const int status = commander().readPosted(slot, answer);
        // Follows the same rule as rawExchange: without status 1 the caller's buffer is left
        // alone.
        if (status == 1)
            copyReply(answer, reply);
        return status;
    });
}
QZ_CHECK_EXPORT(DeviceRecData);

// ---- Remote control and live states --------------------------------------------------------

#define QZ_COMMAND(name, params, call)                                                             \
    QZ_EXPORT int name params { return guarded(0, [&] { return call; }); }                         \
    QZ_CHECK_EXPORT(name);

// Each line defines one guarded export with its check. The parameter list and the call stand in
// parentheses, which keeps their commas from splitting the macro's arguments; a braced list is
// fine as long as it stays inside the call's own parentheses.
QZ_COMMAND(RemoteControlOpenDoor, (int doorNo, int value), commander().openDoor(doorNo, value))
QZ_COMMAND(RemoteControlSetDoor, (int doorNo, int mode), commander().setDoor(doorNo, mode))
QZ_COMMAND(RemoteControlLocalDoor, (int doorNo), commander().localDoor(doorNo))
QZ_COMMAND(RemoteControlLocalAll, (), commander().localAll())
QZ_COMMAND(RemoteControlEmergency, (int group, int state, int alarm), commander().emergency(group, state, alarm))
QZ_COMMAND(RemoteControlDO, (int doNo, int value), commander().output(doNo, value))
QZ_COMMAND(RemoteControlAlarm, (int deviceNo, int value), commander().alarm(deviceNo, value))

namespace {

// A door, input or output table and its count.
struct ChannelTable {
    // A reference, so the helpers below can take a ChannelTable by value and still change the
    // engine's own entries. The count, in contrast, is a copy made when the table was asked for.
    std::array<ChannelEntry, kMaxChannels + 1>& entries;
    int count;
};

ChannelTable doorTable()
{
    return {*engine().tables().doors, engine().tables().doorCount};
}
ChannelTable inputTable()
{
    return {*engine().tables().inputs, engine().tables().inputCount};
}
ChannelTable outputTable()
{
    return {*engine().tables().outputs, engine().tables().outputCount};
}

int stateOf(ChannelTable table, int number)
{
    // Numbers run from 1 to count, so element 0 is not reached here. A number outside that range
    // gives 0, which a caller cannot tell from a state of 0.
    return number >= 1 && number <= table.count ? table.entries[number].state.load() : 0;
}

int setStateOf(ChannelTable table, int number, int value)
{
    if (number < 1 || number > table.count)
        return 0;
    // Changes the entry in memory and sends nothing to a device; the RemoteControl exports go
    // through the commander for that.
    table.entries[number].state = value;
    return 1;
}

int number(ChannelTable table, int deviceNo, int channel)
{
    // Turns a device and channel into a table number for stateOf. A result outside 1 to count,
    // such as 0, makes stateOf answer 0, so the getters need no check of their own.
    return EngineTables::find(table.entries, table.count, deviceNo, channel);
}

int setDeviceState(ChannelTable table, int deviceNo, int channel, int value)
{
    return EngineTables::setState(table.entries, table.count, deviceNo, channel, value) ? 1 : 0;
}

} // namespace

// These exports work on the engine's tables and start no exchange. The getters by device first
// look up the table number and then read the state by it, fetching the table separately for each
// step.
QZ_COMMAND(RemoteGetDoor, (int doorNo), stateOf(doorTable(), doorNo))
QZ_COMMAND(RemoteGetDI, (int diNo), stateOf(inputTable(), diNo))
QZ_COMMAND(RemoteGetDO, (int doNo), stateOf(outputTable(), doNo))
QZ_COMMAND(RemoteSetDoor, (int doorNo, int value), setStateOf(doorTable(), doorNo, value))
QZ_COMMAND(RemoteSetDI, (int diNo, int value), setStateOf(inputTable(), diNo, value))
QZ_COMMAND(RemoteSetDO, (int doNo, int value), setStateOf(outputTable(), doNo, value))
QZ_COMMAND(RemoteGetDeviceDoor, (int deviceNo, int channel),
           stateOf(doorTable(), number(doorTable(), deviceNo, channel)))
QZ_COMMAND(RemoteGetDeviceDI, (int deviceNo, int channel),
           stateOf(inputTable(), number(inputTable(), deviceNo, channel)))
QZ_COMMAND(RemoteGetDeviceDO, (int deviceNo, int channel),
           stateOf(outputTable(), number(outputTable(), deviceNo, channel)))
QZ_COMMAND(RemoteSetDeviceDoor, (int deviceNo, int channel, int value),
           setDeviceState(doorTable(), deviceNo, channel, value))
QZ_COMMAND(RemoteSetDeviceDI, (int deviceNo, int channel, int value),
           setDeviceState(inputTable(), deviceNo, channel, value))
QZ_COMMAND(RemoteSetDeviceDO, (int deviceNo, int channel, int value),
           setDeviceState(outputTable(), deviceNo, channel, value))

// ---- Cards ---------------------------------------------------------------------------------

QZ_COMMAND(DeviceSetCardData, (int deviceNo, int entry, const char* cardNo, const char* name),
           commander().setCardData(deviceNo, entry, textOf(cardNo), textOf(name)))
QZ_COMMAND(DeviceSetCardDataAll,
           (int deviceNo, int entry, int status, const char* cardNo, const char* name, int /*unused*/, int appSet,
            int apbState, const char* code),
           commander().setCardDataAll(deviceNo, entry,
                                      device::CardEntry{status, textOf(cardNo), textOf(name), appSet, apbState,
                                                        textOf(code)}))
QZ_COMMAND(DeviceSetCardAPB, (int deviceNo, int entry, int state), commander().setCardApb(deviceNo, entry, state))
QZ_COMMAND(DeviceSetCardStatus, (int deviceNo, int entry, int status),
           commander().setCardStatus(deviceNo, entry, status))
QZ_COMMAND(DeviceSetCardAppSet, (int deviceNo, int entry, int appSet),
           commander().setCardAppSet(deviceNo, entry, appSet))
QZ_COMMAND(DeviceSetAllCardAPB, (int deviceNo, int state), commander().setAllCardApb(deviceNo, state))
QZ_COMMAND(DeviceCardDelete, (int deviceNo, int entry), commander().cardDelete(deviceNo, entry))
QZ_COMMAND(DeviceAllCardDelete, (int deviceNo), commander().allCardDelete(deviceNo))

QZ_EXPORT int DeviceGetCardData(int deviceNo, int entry, char* cardNo, char* name)
{
    return guarded(0, [&] {
        device::CardReading reading;
        const int status = commander().getCardData(deviceNo, entry, reading);
        if (status == 1) {
            copyReply(reading.cardNumber, cardNo);
            // The name is optional in a reading. Without one the caller's name buffer is not
            // written even though the status is 1, so it should be emptied before the call.
            if (reading.name)
                copyReply(*reading.name, name);
        }
        return status;
    });
}
QZ_CHECK_EXPORT(DeviceGetCardData);

// ---- Clock and version ---------------------------------------------------------------------

QZ_COMMAND(DeviceSetDateTime, (int deviceNo, int year, int month, int day, int hour, int minute, int second),
           commander().setClock(deviceNo, {year, month, day, hour, minute, second}))

QZ_EXPORT int DeviceGetDateTime(int deviceNo, int* year, int* month, int* day, int* hour, int* minute, int* second)
{
    return guarded(0, [&] {
        device::ClockFields clock{};
        int converted = 0;
        const int result = commander().getClock(deviceNo, clock, converted);
        int* out[] = {year, month, day, hour, minute, second};
        // Goes by the number of converted fields, not by the result: with 3 converted, year, month
        // and day are written and the time variables stay as they were. The count must not exceed
        // the six fields.
        for (int i = 0; i < converted; ++i)
            put(out[i], clock[std::size_t(i)]);
        return result;
    });
}
QZ_CHECK_EXPORT(DeviceGetDateTime);

QZ_EXPORT int DeviceGetVersion(int deviceNo, int* version, char* modelText)
{
    return guarded(0, [&] {
        int digit = 0;
        std::string model;
        const int result = commander().getVersion(deviceNo, digit, model);
        // The two outputs have separate conditions: a model text is passed on whenever there is
        // one, even if the result is not 1, while the version number needs a result of 1.
        if (!model.empty())
            copyReply(model, modelText);
        if (result == 1)
            put(version, digit);
        return result;
    });
}
QZ_CHECK_EXPORT(DeviceGetVersion);

// ---- Event records -------------------------------------------------------------------------

QZ_EXPORT int GetOneInoutData(int deviceNo, int* door, int* card, int* year, int* month, int* day, int* hour,
                              int* minute, int* second, int* event, int* extra)
{
    return guarded(0, [&] {
        DeliveredEvent e;
        // Asks for the record to be removed with the reading, unlike GetOneInoutDataNoDelete,
        // which passes Keep and also returns the sequence and reader.
        const int result = commander().readEvent(deviceNo, device::EventRead::Remove, e);
        if (result == 1)
            putEvent(e, door, card, year, month, day, hour, minute, second, event, extra);
        return result;
    });
}
QZ_CHECK_EXPORT(GetOneInoutData);

QZ_EXPORT int GetOneInoutDataNoDelete(int deviceNo, int* door, int* card, int* year, int* month, int* day, int* hour,
                                      int* minute, int* second, int* event, int* extra, char* sequence, int* reader)
{
    return guarded(0, [&] {
        DeliveredEvent e;
        const int result = commander().readEvent(deviceNo, device::EventRead::Keep, e);
        if (result == 1) {
            putEvent(e, door, card, year, month, day, hour, minute, second, event, extra);
            copyReply(e.sequence, sequence);
            put(reader, e.reader);
        }
        return result;
    });
}
QZ_CHECK_EXPORT(GetOneInoutDataNoDelete);

QZ_EXPORT int GetOneInoutDataA(int deviceNo, char* record, int mode, int* event)
{
    return guarded(0, [&] {
        std::string text;
        int linkEvent = 0;
        const int result = commander().readRawRecord(deviceNo, mode, text, linkEvent);
        if (result == 1) {
            put(event, linkEvent);
            // A non-zero linkEvent is reported through event alone and leaves the record buffer
            // untouched. Callers must look at event before using the record, which is filled when
            // event is 0.
            if (linkEvent == 0)
                copyReply(text, record);
        }
        return result;
    });
}
QZ_CHECK_EXPORT(GetOneInoutDataA);

QZ_EXPORT int GetOnePrevInoutData(int deviceNo, int index, int* door, int* card, int* year, int* month, int* day,
                                  int* hour, int* minute, int* second, int* event)
{
    return guarded(0, [&] {
        DeliveredEvent e;
        const int result = commander().readPreviousEvent(deviceNo, index, e);
        if (result == 1)
            putEvent(e, door, card, year, month, day, hour, minute, second, event, nullptr);
        return result;
    });
}
QZ_CHECK_EXPORT(GetOnePrevInoutData);

QZ_COMMAND(DelOneInoutData, (int deviceNo), commander().deleteOneEvent(deviceNo))
QZ_COMMAND(DelAllInoutData, (int deviceNo), commander().deleteAllEvents(deviceNo))

QZ_EXPORT int DeviceGetInoutNumber(int deviceNo, int* count)
{
    return guarded(0, [&] {
        // Starts at -1 to tell "no count" from a count of 0. A count of 0 or more is written
        // whatever the result, and otherwise the caller's variable stays as it was.
        int value = -1;
        const int result = commander().eventCount(deviceNo, value);
        if (value >= 0)
            put(count, value);
        return result;
    });
}
QZ_CHECK_EXPORT(DeviceGetInoutNumber);

#undef QZ_COMMAND

// Lends the engine a clock of the host's, or with none gives it back the system's; called before
// the communication opens and after it has closed. Only the library's test build exports it.
QZ_EXPORT void QZComLendClock(Clock* clock)
{
    // The engine keeps its reference to the LibraryClock, and only the clock behind that is
    // exchanged. The host remains the owner of the one it lends.
    libraryClock().lend(clock);
}
