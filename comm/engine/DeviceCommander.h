#pragma once
// The device commands a host asks for by number: raw exchange, remote control of doors,
// outputs, emergency and alarm, live door/input/output states, card entries, clock and
// version, and event records. Each builds its body with the codec for the device's family,
// sends it through the engine's dispatcher and answers with the communication status code
// (0 when nothing was sent).
#include "DeviceCommands.h"
#include "Engine.h"

#include <array>
#include <optional>
#include <string>

namespace qz::com {

// An event as the record commands deliver it.
struct DeliveredEvent {
    int door = 0;
    int card = 0;
    std::array<int, 6> when{}; // year, month, day, hour, minute, second
    int event = 0;
    int extra = 0;
    std::string sequence; // read-and-keep: the text that acknowledges the record
    int reader = 0;
    bool fromLinkState = false; // an offline (91) or online (92) event, not a record of the device
    std::string text;           // the record as the device delivered it
    // peekEvent only: the device delivered a record that cannot be decoded (a length its type
    // does not report, or a type-2 record without its sequence); the status is 0 and text holds
    // the record.
    bool undecoded = false;
    // peekEvent only: the command that removes the record from the device, chosen by the
    // protocol version it was read with; empty when the device has none for it (a type-2 record
    // of version 5 or higher without its sequence).
    std::string removal;
};

class DeviceCommander {
public:
    explicit DeviceCommander(Engine& engine);

    // ---- Raw exchange
    int exchange(int deviceNo, const std::string& command, bool raw, int timeoutMs, std::string& reply);
    int post(int deviceNo, const std::string& command);
    // The client-mode link's slot; 0 outside client mode.
    int readPosted(int slot, std::string& reply);

    // ---- Remote control
    int openDoor(int doorNo, int value);
    int setDoor(int doorNo, int mode);
    int localDoor(int doorNo);
    int output(int doNo, int value);
    int alarm(int deviceNo, int value);
    int localAll();
    int emergency(int group, int state, int alarmValue);

    // ---- Cards
    int setCardData(int deviceNo, int entry, const std::string& card, const std::string& name);
    int setCardDataAll(int deviceNo, int entry, const device::CardEntry& fields);
    int getCardData(int deviceNo, int entry, device::CardReading& reading);
    int setCardApb(int deviceNo, int entry, int state);
    int setCardStatus(int deviceNo, int entry, int status);
    int setCardAppSet(int deviceNo, int entry, int applicationSet);
    int setAllCardApb(int deviceNo, int state);
    int cardDelete(int deviceNo, int entry);
    int allCardDelete(int deviceNo);

    // ---- Clock and version
    int setClock(int deviceNo, const device::ClockFields& clock);
    // 1 when all six fields were read; the fields read before a fault are in clock even on 0.
    int getClock(int deviceNo, device::ClockFields& clock, int& converted);
    // 1 when the "DB" reply carries a version digit. The protocol version of a type-2 controller
    // changes only with a reply: a request that fails leaves it as it was. asked, when given,
    // receives the status of the "DB" request (0 when none was sent), delivery whether a failure
    // was the controller's or its port's.
    int getVersion(int deviceNo, int& version, std::string& modelText, int* asked = nullptr,
                   Delivery* delivery = nullptr);

    // ---- Event records
    // The oldest record, removed from the device (mode Remove) or kept (mode Keep, type 2).
    int readEvent(int deviceNo, device::EventRead mode, DeliveredEvent& event);
    // The oldest record of any family, read as readEvent reads it but left in the device (type 2
    // as with mode Keep); the caller acknowledges it with acknowledgeEvent once it is stored.
    // delivery, when given, tells whether a failed read was the device's failure or the port's.
    // A record that cannot be decoded gives 0 with event.undecoded set; acknowledgeEvent removes
    // it as it removes any other.
    int peekEvent(int deviceNo, DeliveredEvent& event, Delivery* delivery = nullptr);
    // Removes a record that peekEvent delivered with its removal command ("IN" + its sequence
    // for type 2 from version 5 on, "IB" below 5 and for the other families). The status of the
    // command; 0 when nothing was sent (nothing removes the record).
    // An acknowledgement goes out at most once: when its outcome is lost, the record is read
    // again rather than a second acknowledgement deleting the record after it.
    // delivery, when given, tells whether a command that got no answer went out (Served) or not.
    int acknowledgeEvent(int deviceNo, const DeliveredEvent& event, Delivery* delivery = nullptr);
    // A pending offline (91) or online (92) event of the device, delivered as peekEvent delivers
    // it but without asking the device for a record; false when there is none (or polling is
    // paused).
    bool takeLinkEvent(int deviceNo, DeliveredEvent& event);
    // An offline (91) or online (92) event that could not be stored: its link state goes back,
    // unless it has changed since, so that the event is delivered again at the next read.
    void restoreLinkEvent(int deviceNo, const DeliveredEvent& event);
    // A raw record of a listen-only (mode 0) or "C" (mode 1) request.
    int readRawRecord(int deviceNo, int mode, std::string& record, int& event);
    int readPreviousEvent(int deviceNo, int index, DeliveredEvent& event);
    int deleteOneEvent(int deviceNo);
    int deleteAllEvents(int deviceNo);
    int eventCount(int deviceNo, int& count);

private:
    bool loaded(int deviceNo) const;
    // The door or output of a number within the loaded ones, when its device is loaded too;
    // nullptr otherwise.
    const ChannelEntry* loadedChannel(const std::array<ChannelEntry, kMaxChannels + 1>& table, int count,
                                      int number) const;
    device::DeviceProfile profile(int deviceNo);
    int sendBody(int deviceNo, const std::optional<std::string>& body, int timeoutMs = 0);
    // Sends an acknowledgement that deletes the oldest record: at most once.
    int sendAcknowledgement(int deviceNo, const std::string& body, Delivery* delivery = nullptr);
    bool clockServed(int deviceNo);
    // A pending offline (91) or online (92) event of the device, delivered instead of a read.
    bool linkEvent(int deviceNo, DeliveredEvent& event);
    void pushEvent(int deviceNo, const DeliveredEvent& event);
    int readRecord(int deviceNo, device::EventRead mode, bool acknowledge, DeliveredEvent& event,
                   Delivery* delivery = nullptr);
    void waitDelay();

    Engine& m_engine;
};

} // namespace qz::com
