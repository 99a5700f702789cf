// Exports of QZCom: the plug-in protocol, the string cipher and key store, and the device
// engine's exports. The device engine is not built yet: its exports answer as the engine does
// while no communication is open and no device, port or subscriber ring exists.
#include "Cipher.h"
#include "KeyState.h"
#include "KeyStore.h"

#include "qz/ExportTypes.h"
#include "qz/Guard.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace qz;
using namespace qz::com;

namespace {

// Library-wide values the engine keeps even while the communication is closed.
struct EngineSettings {
    void* commonModule = nullptr;
    void* languageModule = nullptr;
    void* userRightModule = nullptr;
    void* comModule = nullptr;
    QSqlDatabase* hostConnection = nullptr; // lent by the host, never opened or closed here
    int timeoutMs = 0;                      // all three are 0 until the communication opens
    int delayMs = 0;
    int retryCount = 0;
    int tcpServerPort = 5001;
    intptr_t hostValue = 0;
};
EngineSettings g_engine;

// Highest handle of the in/out fan-out buffer's subscriber rings.
constexpr int kInoutRingCount = 1000;

bool isInoutHandle(int handle)
{
    return handle >= 1 && handle <= kInoutRingCount;
}

KeyStore machineKeyStore()
{
    return KeyStore::forProgramFolder(libraryFolder());
}

void copyOut(const std::string& text, char* out)
{
    std::memcpy(out, text.c_str(), text.size() + 1);
}

void encodeTextInto(const cipher::Key& key, const char* text, char* out, std::size_t maxChars)
{
    if (!text || !out)
        return;
    out[0] = 0;
    // Reading one character past the limit is enough to refuse a text that is too long.
    const std::string_view plain(text, strnlen(text, maxChars + 1));
    copyOut(cipher::encodeText(key, plain, maxChars), out);
}

char* decodeTextInto(const cipher::Key& key, const char* hex, char* out, std::size_t maxChars)
{
    if (!hex || !out)
        return out;
    out[0] = 0;
    const std::string_view digits(hex, strnlen(hex, 2 * maxChars + 1));
    copyOut(cipher::decodeText(key, digits, maxChars), out);
    return out;
}

} // namespace

// ---- Plug-in protocol ---------------------------------------------------------------------

QZ_EXPORT int SetGlobalFunction(void* common, void* language, void* userRight, void* com,
                                void* /*utility*/, int /*reserved*/)
{
    g_engine.commonModule = common;
    g_engine.languageModule = language;
    g_engine.userRightModule = userRight;
    g_engine.comModule = com;
    g_engine.tcpServerPort = 5001;
    g_engine.hostValue = 0;
    return 1;
}
QZ_CHECK_EXPORT(SetGlobalFunction);

QZ_EXPORT int SetADOConnection(QSqlDatabase* connection)
{
    g_engine.hostConnection = connection;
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
        cipher::Key key = storedKey();
        machineKeyStore().read(key);
        setStoredKey(key);
    });
}
QZ_CHECK_EXPORT(GetDESKey);

QZ_EXPORT void SetDESKey()
{
    guarded([] { machineKeyStore().writeZeroKey(); });
}
QZ_CHECK_EXPORT(SetDESKey);

QZ_EXPORT void SetRandDESKey()
{
    guarded([] { machineKeyStore().writeRandomKey(); });
}
QZ_CHECK_EXPORT(SetRandDESKey);

QZ_EXPORT void SetQZKey(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8)
{
    setQZStore(cipher::qzStoreFromArguments({a1, a2, a3, a4, a5, a6, a7, a8}));
}
QZ_CHECK_EXPORT(SetQZKey);

QZ_EXPORT void StringEncode(const char* text, char* out)
{
    guarded([&] {
        encodeTextInto(cipher::textWorkingKey(storedKey()), text, out, cipher::kTextMaxChars);
    });
}
QZ_CHECK_EXPORT(StringEncode);

QZ_EXPORT char* StringDecode(const char* hex, char* out)
{
    return guarded(out, [&] {
        return decodeTextInto(cipher::textWorkingKey(storedKey()), hex, out, cipher::kTextMaxChars);
    });
}
QZ_CHECK_EXPORT(StringDecode);

QZ_EXPORT void BinaryStringEncode(unsigned char* buffer, int count)
{
    cipher::encodeBinary(cipher::binaryWorkingKey(storedKey()), buffer, count);
}
QZ_CHECK_EXPORT(BinaryStringEncode);

QZ_EXPORT void BinaryStringDecode(unsigned char* buffer, int count)
{
    cipher::decodeBinary(cipher::binaryWorkingKey(storedKey()), buffer, count);
}
QZ_CHECK_EXPORT(BinaryStringDecode);

QZ_EXPORT void QZStringEncode(const char* text, char* out)
{
    guarded([&] {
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
    return g_engine.timeoutMs = milliseconds;
}
QZ_CHECK_EXPORT(SetCommunicationTimeout);

QZ_EXPORT int SetCommunicationDelay(int milliseconds)
{
    return g_engine.delayMs = milliseconds;
}
QZ_CHECK_EXPORT(SetCommunicationDelay);

QZ_EXPORT int SetCommunicationRetryCount(int count)
{
    return g_engine.retryCount = count;
}
QZ_CHECK_EXPORT(SetCommunicationRetryCount);

QZ_EXPORT int GetCommunicationTimeout()
{
    return g_engine.timeoutMs;
}
QZ_CHECK_EXPORT(GetCommunicationTimeout);

QZ_EXPORT int GetCommunicationDelay()
{
    return g_engine.delayMs;
}
QZ_CHECK_EXPORT(GetCommunicationDelay);

QZ_EXPORT int GetCommunicationRetryCount()
{
    return g_engine.retryCount;
}
QZ_CHECK_EXPORT(GetCommunicationRetryCount);

QZ_EXPORT intptr_t SetOpenDevicePortStatus(intptr_t value)
{
    return g_engine.hostValue = value;
}
QZ_CHECK_EXPORT(SetOpenDevicePortStatus);

QZ_EXPORT intptr_t CheckOpenDevicePortStatus()
{
    return g_engine.hostValue;
}
QZ_CHECK_EXPORT(CheckOpenDevicePortStatus);

QZ_EXPORT int OpenNetCommunication(int port)
{
    g_engine.tcpServerPort = port;
    return 1;
}
QZ_CHECK_EXPORT(OpenNetCommunication);

// ---- Engine lifecycle and status (no monitor window can be created yet) --------------------

QZ_EXPORT int OpenCommunication()
{
    return 0;
}
QZ_CHECK_EXPORT(OpenCommunication);

QZ_EXPORT int CloseCommunication()
{
    return 1;
}
QZ_CHECK_EXPORT(CloseCommunication);

QZ_EXPORT int OpenDevicePort()
{
    return 0;
}
QZ_CHECK_EXPORT(OpenDevicePort);

QZ_EXPORT int CloseDevicePort()
{
    return 1;
}
QZ_CHECK_EXPORT(CloseDevicePort);

QZ_EXPORT void ShowCommunicationMonitor() {}
QZ_CHECK_EXPORT(ShowCommunicationMonitor);

QZ_EXPORT int SetCommunicationServer(int /*port*/, const char* /*host*/)
{
    return 0;
}
QZ_CHECK_EXPORT(SetCommunicationServer);

QZ_EXPORT int SetDevicePoll(int /*poll*/)
{
    return 0;
}
QZ_CHECK_EXPORT(SetDevicePoll);

QZ_EXPORT int GetTotalLinkDevice()
{
    return 0;
}
QZ_CHECK_EXPORT(GetTotalLinkDevice);

QZ_EXPORT int GetCommunicationStatus(int /*ignored*/)
{
    return 0;
}
QZ_CHECK_EXPORT(GetCommunicationStatus);

QZ_EXPORT int CheckDevicePortThreadStatus(int /*kind*/)
{
    return 0;
}
QZ_CHECK_EXPORT(CheckDevicePortThreadStatus);

// ---- In/out fan-out buffer (no subscriber ring can be opened yet) --------------------------

QZ_EXPORT int OpenInoutBuffer()
{
    return 0;
}
QZ_CHECK_EXPORT(OpenInoutBuffer);

QZ_EXPORT int PauseInoutBuffer(int handle, int /*value*/)
{
    return isInoutHandle(handle) ? 1 : 0;
}
QZ_CHECK_EXPORT(PauseInoutBuffer);

QZ_EXPORT int NoIOInoutBuffer(int handle, int /*value*/)
{
    return isInoutHandle(handle) ? 1 : 0;
}
QZ_CHECK_EXPORT(NoIOInoutBuffer);

QZ_EXPORT int AddInoutBuffer(int, int, int, int, int, int, int, int, int, int, int)
{
    return 1;
}
QZ_CHECK_EXPORT(AddInoutBuffer);

QZ_EXPORT int GetInoutBuffer(int, int*, int*, int*, int*, int*, int*, int*, int*, int*, int*, int*)
{
    return 0;
}
QZ_CHECK_EXPORT(GetInoutBuffer);

QZ_EXPORT int CloseInoutBuffer(int /*handle*/)
{
    return 0;
}
QZ_CHECK_EXPORT(CloseInoutBuffer);

// ---- Device commands: with no device loaded every command is "not done" (0) ---------------
// Raw exchange, remote control, live door/input/output states, card, clock and event record
// commands. Output arguments are left as they are.

#define QZ_NOT_DONE(name, params)                                                                  \
    QZ_EXPORT int name params { return 0; }                                                        \
    QZ_CHECK_EXPORT(name);

QZ_NOT_DONE(DeviceSendData, (int, const char*))
QZ_NOT_DONE(DeviceRecData, (int, char*))
QZ_NOT_DONE(DeviceSendRecData, (int, const char*, char*))
QZ_NOT_DONE(DeviceSendRecWaitData, (int, int, const char*, char*))
QZ_NOT_DONE(DeviceTxRxData, (int, const char*, char*))
QZ_NOT_DONE(DeviceTxRxWaitData, (int, int, const char*, char*))

QZ_NOT_DONE(RemoteControlOpenDoor, (int, int))
QZ_NOT_DONE(RemoteControlSetDoor, (int, int))
QZ_NOT_DONE(RemoteControlLocalDoor, (int))
QZ_NOT_DONE(RemoteControlLocalAll, ())
QZ_NOT_DONE(RemoteControlEmergency, (int, int, int))
QZ_NOT_DONE(RemoteControlDO, (int, int))
QZ_NOT_DONE(RemoteControlAlarm, (int, int))

QZ_NOT_DONE(RemoteGetDoor, (int))
QZ_NOT_DONE(RemoteGetDO, (int))
QZ_NOT_DONE(RemoteGetDI, (int))
QZ_NOT_DONE(RemoteSetDoor, (int, int))
QZ_NOT_DONE(RemoteSetDO, (int, int))
QZ_NOT_DONE(RemoteSetDI, (int, int))
QZ_NOT_DONE(RemoteGetDeviceDoor, (int, int))
QZ_NOT_DONE(RemoteGetDeviceDO, (int, int))
QZ_NOT_DONE(RemoteGetDeviceDI, (int, int))
QZ_NOT_DONE(RemoteSetDeviceDoor, (int, int, int))
QZ_NOT_DONE(RemoteSetDeviceDO, (int, int, int))
QZ_NOT_DONE(RemoteSetDeviceDI, (int, int, int))

QZ_NOT_DONE(DeviceSetCardData, (int, int, const char*, const char*))
QZ_NOT_DONE(DeviceSetCardDataAll, (int, int, int, const char*, const char*, int, int, int, const char*))
QZ_NOT_DONE(DeviceGetCardData, (int, int, char*, char*))
QZ_NOT_DONE(DeviceSetCardAPB, (int, int, int))
QZ_NOT_DONE(DeviceSetCardStatus, (int, int, int))
QZ_NOT_DONE(DeviceSetCardAppSet, (int, int, int))
QZ_NOT_DONE(DeviceSetAllCardAPB, (int, int))
QZ_NOT_DONE(DeviceCardDelete, (int, int))
QZ_NOT_DONE(DeviceAllCardDelete, (int))

QZ_NOT_DONE(DeviceSetDateTime, (int, int, int, int, int, int, int))
QZ_NOT_DONE(DeviceGetDateTime, (int, int*, int*, int*, int*, int*, int*))

QZ_NOT_DONE(GetOneInoutData, (int, int*, int*, int*, int*, int*, int*, int*, int*, int*, int*))
QZ_NOT_DONE(GetOnePrevInoutData, (int, int, int*, int*, int*, int*, int*, int*, int*, int*, int*))
QZ_NOT_DONE(DeviceGetInoutNumber, (int, int*))
QZ_NOT_DONE(DelOneInoutData, (int))
QZ_NOT_DONE(DelAllInoutData, (int))

#undef QZ_NOT_DONE
