/*
 * Turns numbered host requests into command bodies for a device's type and sends them through the
 * engine. Door and output numbers are first resolved to a device and channel by the engine's
 * tables; the codec then builds a body or gives none, and without a body nothing is sent. Event
 * reads deliver a pending link change before they ask the device, and they fill the fan-out buffer
 * as they go. A peeked record stays in the device until the caller passes it to the acknowledging
 * method. Protocol version and model text learned by the version request steer later commands.
 */
#include "DeviceCommander.h"

#include "DeviceFrame.h"
#include "PortValue.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cctype>

namespace qz::com {

using namespace qz::device;

namespace {

// Activity marks that GetCommunicationStatus reports: a raw exchange, an event read.
constexpr int kRawActivity = 2;
constexpr int kEventActivity = 3;
// Family-1 full card writes wait longer than the usual time-out.
constexpr int kFamily1CardWriteMs = 800;

} // namespace

// Keeps a reference and no state of its own, so the engine must outlive the commander.
DeviceCommander::DeviceCommander(Engine& engine)
    : m_engine(engine)
{
}

// Device numbers count from 1: with three devices, 1 to 3 pass while 0 and 4 fail. Callers test
// this before they index the device table.
bool DeviceCommander::loaded(int deviceNo) const
{
    return deviceNo >= 1 && deviceNo <= m_engine.deviceCount();
}

const ChannelEntry* DeviceCommander::loadedChannel(const std::array<ChannelEntry, kMaxChannels + 1>& table,
                                                   int count, int number) const
{
    // Numbers index the table directly, from 1 up to the loaded count, so the range test has to
    // come before the access. The pointer returned leads into the engine's own table, not to a
    // copy.
    if (number < 1 || number > count)
        return nullptr;
    const ChannelEntry& channel = table[number];
    return loaded(channel.deviceNo) ? &channel : nullptr;
}

DeviceProfile DeviceCommander::profile(int deviceNo)
{
    // The caller must have checked the device number. The profile is a snapshot, taken anew for
    // each command because getVersion can change the protocol version and the R-model mark in
    // between.
    const DeviceEntry& entry = m_engine.tables().device(deviceNo);
    return DeviceProfile{entry.typeNo, entry.protocolVersion, entry.rModel != 0};
}

int DeviceCommander::sendBody(int deviceNo, const std::optional<std::string>& body, int timeoutMs)
{
    // An empty body means that the codec has no command for this device type or these arguments;
    // it becomes status 0 without any traffic. The reply text is dropped, so commands that need it
    // call the engine directly.
    if (!body)
        return 0;
    std::string reply;
    return m_engine.send(deviceNo, *body, reply, timeoutMs);
}

int DeviceCommander::sendAcknowledgement(int deviceNo, const std::string& body, Delivery* delivery)
{
    std::string reply;
    // Reads go out with Retry because asking again for a record that is still in the device loses
    // nothing; repeating a removal could.
    return m_engine.send(deviceNo, body, reply, 0, false, SendMode::AtMostOnce, delivery);
}

void DeviceCommander::waitDelay()
{
    // Blocks the calling thread on the engine's clock, so a test clock can shorten the pause. A
    // delay of 0 skips the clock call.
    const int delay = m_engine.delayMs();
    if (delay > 0)
        m_engine.clock().sleepMs(delay);
}

// ---- Raw exchange --------------------------------------------------------------------------

int DeviceCommander::exchange(int deviceNo, const std::string& command, bool raw, int timeoutMs, std::string& reply)
{
    // A raw text goes out as the caller wrote it; a command for the device frame must not carry
    // a control byte, which would end the frame early and make the rest a frame of its own.
    if (!loaded(deviceNo) || (!raw && !device::isFrameText(command)))
        return 0;
    // Marked after the checks, so a refused command leaves the activity mark as it was.
    m_engine.markActivityIfIdle(kRawActivity);
    return m_engine.send(deviceNo, command, reply, timeoutMs, raw);
}

int DeviceCommander::post(int deviceNo, const std::string& command)
{
    // Two refusals differ here: 0 for a device that is not loaded, -1 for text the device frame
    // cannot carry. Otherwise the dispatcher's answer is passed on, and in client mode readPosted
    // takes the slot number to fetch the reply.
    if (!loaded(deviceNo))
        return 0;
    if (!device::isFrameText(command))
        return -1; // posted nowhere, as when no slot is free
    m_engine.markActivityIfIdle(kRawActivity);
    return m_engine.dispatcher().post(deviceNo, command, false, m_engine.timeoutMs());
}

int DeviceCommander::readPosted(int slot, std::string& reply)
{
    m_engine.markActivityIfIdle(kRawActivity);
    RequestRing* ring = m_engine.clientRing(); // only the client-mode link's ring answers here
    if (!ring || slot < 0 || slot >= kRingSlots)
        return 0;
    // The result is a local value, so its text can be moved out. The caller's reply is written at
    // status 1 and left alone at any other status.
    RequestResult result = ring->result(slot);
    if (result.status == 1)
        reply = std::move(result.reply);
    return result.status;
}

// ---- Remote control ------------------------------------------------------------------------

int DeviceCommander::openDoor(int doorNo, int value)
{
    // The host's door number is not what the device sees. If door 5 is listed with device 2 and
    // channel 3, the body names channel 3 and goes to device 2.
    EngineTables& tables = m_engine.tables();
    const ChannelEntry* door = loadedChannel(*tables.doors, tables.doorCount, doorNo);
    return door ? sendBody(door->deviceNo, openDoorBody(tables.device(door->deviceNo).typeNo, door->channel, value)) : 0;
}

int DeviceCommander::setDoor(int doorNo, int mode)
{
    EngineTables& tables = m_engine.tables();
    const ChannelEntry* door = loadedChannel(*tables.doors, tables.doorCount, doorNo);
    return door ? sendBody(door->deviceNo, setDoorBody(tables.device(door->deviceNo).typeNo, door->channel, mode)) : 0;
}

// The body carries no channel: the door number serves to find the controller, so two doors of one
// controller lead to the same command.
int DeviceCommander::localDoor(int doorNo)
{
    EngineTables& tables = m_engine.tables();
    const ChannelEntry* door = loadedChannel(*tables.doors, tables.doorCount, doorNo);
    return door ? sendBody(door->deviceNo, localDoorBody(tables.device(door->deviceNo).typeNo)) : 0;
}

// Outputs have their own table and count, so output 5 and door 5 may belong to different devices.
int DeviceCommander::output(int doNo, int value)
{
    EngineTables& tables = m_engine.tables();
    const ChannelEntry* out = loadedChannel(*tables.outputs, tables.outputCount, doNo);
    return out ? sendBody(out->deviceNo, outputBody(tables.device(out->deviceNo).typeNo, out->channel, value)) : 0;
}

// Addresses the device itself, with no channel lookup. The alarm-raised flag that localAll tests
// is not changed here.
int DeviceCommander::alarm(int deviceNo, int value)
{
    if (!loaded(deviceNo))
        return 0;
    return sendBody(deviceNo, alarmBody(m_engine.tables().device(deviceNo).typeNo, value));
}

int DeviceCommander::localAll()
{
    // Stays 0 when no loaded device has a local command. A failed send does not stop the loop, so
    // the remaining devices are still addressed.
    int result = 0;
    for (int deviceNo = 1; deviceNo <= m_engine.deviceCount(); ++deviceNo) {
        const std::optional<CommandPair> bodies = localAllBodies(m_engine.tables().device(deviceNo).typeNo);
        if (!bodies)
            continue;
        result = 1;
        const int first = sendBody(deviceNo, bodies->first);
        if (first != 1)
            result = first;
        // The second body is needed only after emergency has raised an alarm. It is sent even when
        // the first one failed.
        if (m_engine.alarmRaised()) {
            const int second = sendBody(deviceNo, bodies->second);
            if (second != 1)
                result = second;
        }
    }
    // Cleared after the loop because each device in it tests the flag; clearing it earlier would
    // leave later devices without the second command.
    m_engine.setAlarmRaised(false);
    return result;
}

int DeviceCommander::emergency(int group, int state, int alarmValue)
{
    // The group picks one character of a door's membership text, at index group - 1. For group 3
    // and the text "0010000000" that is index 2, a '1', so the door belongs to the group.
    if (group < 1 || group > 10)
        return 0;
    EngineTables& tables = m_engine.tables();
    auto& doors = *tables.doors;
    // The group's membership is read again from the door table of the database.
    if (m_engine.communicationOpen()) {
        // The query below only ever sets '1', so the old membership has to go first; otherwise a
        // door taken out of the group in the database would stay in it.
        for (ChannelEntry& door : doors)
            door.emergencyGroups[group - 1] = '0';
        if (QSqlDatabase* host = m_engine.hostConnection()) {
            QSqlQuery query(*host);
            if (query.exec(QStringLiteral("SELECT * FROM DoorUnit ORDER BY DoorNo"))) {
                while (query.next()) {
                    // DoorNo comes from the database and becomes an array index, hence the range
                    // test. A membership text shorter than the group number counts as not a
                    // member: "01" has no third character for group 3.
                    const int doorNo = query.value(QStringLiteral("DoorNo")).toInt();
                    const QString groups = query.value(QStringLiteral("EmergencyGroup")).toString();
                    if (doorNo < 1 || doorNo > kMaxChannels || groups.size() < group
                        || groups.at(group - 1) != QLatin1Char('1'))
                        continue;
                    // Device and channel are refreshed along with the membership, for member doors
                    // only. Later door commands use the new values too.
                    doors[doorNo].deviceNo = query.value(QStringLiteral("DeviceNo")).toInt();
                    doors[doorNo].channel = query.value(QStringLiteral("DoorChannel")).toInt();
                    doors[doorNo].emergencyGroups[group - 1] = '1';
                }
            }
        }
    }
    // Gathers the doors' flags into one mask per device. Positions for which no loaded door exists
    // keep what they held before.
    for (int doorNo = 1; doorNo <= tables.doorCount; ++doorNo) {
        const ChannelEntry& door = doors[doorNo];
        if (!loaded(door.deviceNo))
            continue;
        DeviceEntry& device = tables.device(door.deviceNo);
        const Family family = familyOf(device.typeNo);
        // Family 1 has one usable channel, families 2 and 3 have four, and other types have none.
        // A family-2 door on channel 3 writes position 2 of the mask, while the same channel on
        // family 1 is skipped.
        const int lastChannel = family == Family::One ? 1 : family == Family::Two || family == Family::Three ? 4 : 0;
        if (door.channel >= 1 && door.channel <= lastChannel)
            device.emergencyMask[door.channel - 1] = door.emergencyGroups[group - 1];
    }
    int result = 0;
    // Sending needs a loop of its own: several doors can share a device, so its mask is complete
    // only after all doors have been visited.
    for (int deviceNo = 1; deviceNo <= m_engine.deviceCount(); ++deviceNo) {
        const DeviceEntry& device = tables.device(deviceNo);
        const std::optional<CommandPair> bodies =
            emergencyBodies(device.typeNo, state, std::string_view(device.emergencyMask.data(), 16), alarmValue);
        if (!bodies)
            continue;
        result = 1;
        const int first = sendBody(deviceNo, bodies->first);
        if (first != 1)
            result = first;
        if (alarmValue > 0) {
            // Set before the send and whatever its outcome, so that localAll sends its second
            // command even when the answer to this one was lost.
            m_engine.setAlarmRaised(true);
            const int second = sendBody(deviceNo, bodies->second);
            if (second != 1)
                result = second;
        }
    }
    return result;
}

// ---- Cards ---------------------------------------------------------------------------------

int DeviceCommander::setCardData(int deviceNo, int entry, const std::string& card, const std::string& name)
{
    // The hold on polling is requested first, so this happens even when the device number is then
    // refused. Without the hold no card command is sent.
    if (!m_engine.holdPolling() || !loaded(deviceNo))
        return 0;
    return sendBody(deviceNo, setCardDataBody(profile(deviceNo), entry, card, name));
}

int DeviceCommander::setCardDataAll(int deviceNo, int entry, const CardEntry& fields)
{
    if (!m_engine.holdPolling() || !loaded(deviceNo))
        return 0;
    const DeviceProfile device = profile(deviceNo);
    // Family 1 gets 800 ms for a full entry; 0 leaves the other families with the usual time-out.
    const int timeout = familyOf(device.deviceTypeNo) == Family::One ? kFamily1CardWriteMs : 0;
    return sendBody(deviceNo, setCardDataAllBody(device, entry, fields), timeout);
}

int DeviceCommander::getCardData(int deviceNo, int entry, CardReading& reading)
{
    if (!m_engine.holdPolling() || !loaded(deviceNo))
        return 0;
    const DeviceProfile device = profile(deviceNo);
    const std::optional<std::string> body = getCardDataBody(device, entry);
    // The result separates the failures: 0 when the type has no such command, the engine's status
    // when the exchange failed, and 2 when a reply came but could not be decoded. The caller's
    // reading is written only with 1.
    if (!body)
        return 0;
    std::string reply;
    const int status = m_engine.send(deviceNo, *body, reply);
    if (status != 1)
        return status;
    const std::optional<CardReading> decoded = decodeCardData(device.deviceTypeNo, reply);
    if (!decoded)
        return 2;
    reading = *decoded;
    return 1;
}

int DeviceCommander::setCardApb(int deviceNo, int entry, int state)
{
    if (!m_engine.holdPolling() || !loaded(deviceNo))
        return 0;
    return sendBody(deviceNo, setCardApbBody(profile(deviceNo), entry, state));
}

int DeviceCommander::setCardStatus(int deviceNo, int entry, int status)
{
    if (!m_engine.holdPolling() || !loaded(deviceNo))
        return 0;
    const DeviceProfile device = profile(deviceNo);
    // Family 1 gets 50 ms on top of the configured time-out, for example 250 ms when 200 is set.
    const int timeout = familyOf(device.deviceTypeNo) == Family::One ? m_engine.timeoutMs() + 50 : 0;
    return sendBody(deviceNo, setCardStatusBody(device, entry, status), timeout);
}

int DeviceCommander::setCardAppSet(int deviceNo, int entry, int applicationSet)
{
    if (!m_engine.holdPolling() || !loaded(deviceNo))
        return 0;
    return sendBody(deviceNo, setCardAppSetBody(profile(deviceNo), entry, applicationSet));
}

int DeviceCommander::setAllCardApb(int deviceNo, int state)
{
    if (!loaded(deviceNo))
        return 0;
    return sendBody(deviceNo, setAllCardApbBody(m_engine.tables().device(deviceNo).typeNo, state));
}

int DeviceCommander::cardDelete(int deviceNo, int entry)
{
    if (!loaded(deviceNo))
        return 0;
    return sendBody(deviceNo, cardDeleteBody(profile(deviceNo), entry));
}

// A 1 from family 1 is no proof of an answer, since status 5 is turned into 1 there; the other
// families return the 5 unchanged.
int DeviceCommander::allCardDelete(int deviceNo)
{
    if (!loaded(deviceNo))
        return 0;
    const int typeNo = m_engine.tables().device(deviceNo).typeNo;
    const int status = sendBody(deviceNo, allCardDeleteBody(typeNo));
    // A family-1 controller clears its card memory for longer than it waits to answer.
    return status == 5 && familyOf(typeNo) == Family::One ? 1 : status;
}

// ---- Clock and version ---------------------------------------------------------------------

bool DeviceCommander::clockServed(int deviceNo)
{
    // Callers check the device number first, as this indexes the table. The model text is stored
    // by getVersion, so outside client mode a type-2 controller needs a version reply before its
    // clock can be read or set.
    const DeviceEntry& device = m_engine.tables().device(deviceNo);
    if (!servesClock(device.typeNo))
        return false;
    // A type-2 controller takes the clock commands only once its model is known.
    return device.typeNo != 2 || m_engine.clientMode() || !m_engine.modelText(deviceNo).empty();
}

int DeviceCommander::setClock(int deviceNo, const ClockFields& clock)
{
    if (!loaded(deviceNo) || !clockServed(deviceNo))
        return 0;
    return sendBody(deviceNo, setClockBody(m_engine.tables().device(deviceNo).typeNo, clock));
}

int DeviceCommander::getClock(int deviceNo, ClockFields& clock, int& converted)
{
    // Reset first, so an early return never leaves an old count. If decoding stops after four
    // fields, clock holds those four, converted is 4 and the result is 0. A failed exchange also
    // gives 0, not its own status.
    converted = 0;
    if (!loaded(deviceNo) || !clockServed(deviceNo))
        return 0;
    std::string reply;
    if (m_engine.send(deviceNo, std::string(kReadClockBody), reply) != 1)
        return 0;
    const std::optional<ClockReading> reading = decodeClock(reply);
    if (!reading)
        return 0;
    clock = reading->fields;
    converted = reading->converted;
    return converted == 6 ? 1 : 0;
}

int DeviceCommander::getVersion(int deviceNo, int& version, std::string& modelText, int* asked, Delivery* delivery)
{
    if (asked)
        *asked = 0;
    if (!loaded(deviceNo))
        return 0;
    DeviceEntry& device = m_engine.tables().device(deviceNo);
    // The other types are not asked: their version is fixed at 4 and the result is 0, with asked
    // also 0 to show that no request went out.
    if (device.typeNo != 2) {
        device.protocolVersion = 4;
        return 0;
    }
    // A request that fails tells nothing of the controller: the records of a version-5
    // controller read as version 4 could not be decoded.
    std::string reply;
    const int status = m_engine.send(deviceNo, std::string(kVersionBody), reply, 0, false, SendMode::Retry, delivery);
    if (asked)
        *asked = status;
    if (status != 1)
        return 0;
    const VersionReading reading = decodeVersion(reply);
    // Version and model text are stored before the digit is checked, so a reply without one still
    // updates both while the caller's version stays untouched.
    device.protocolVersion = reading.protocolVersion;
    m_engine.setModelText(deviceNo, reading.modelText);
    modelText = reading.modelText;
    if (!reading.found)
        return 0;
    version = reading.versionDigit;
    // The mark is only ever set here; a later reply without it does not clear it.
    if (reading.rModel)
        device.rModel = 1;
    return 1;
}

// ---- Event records -------------------------------------------------------------------------

bool DeviceCommander::linkEvent(int deviceNo, DeliveredEvent& event)
{
    DeviceEntry& device = m_engine.tables().device(deviceNo);
    int expected = kLinkNewlyOffline;
    // The exchange both tests and claims the change: when two threads read the same device, one of
    // them wins and the event is delivered once. Newly offline becomes offline reported (91),
    // newly online becomes online (92).
    if (device.linkState.compare_exchange_strong(expected, kLinkOfflineReported)) {
        event.event = 91;
    } else {
        // A failed exchange has overwritten expected with the actual state, so it must be loaded
        // again before the second try.
        expected = kLinkNewlyOnline;
        if (!device.linkState.compare_exchange_strong(expected, kLinkOnline))
            return false;
        event.event = 92;
    }
    event.fromLinkState = true;
    // No device record supplies a time here, so the computer's local time is used.
    const QDateTime now = QDateTime::currentDateTime();
    event.when = {now.date().year(), now.date().month(), now.date().day(),
                  now.time().hour(), now.time().minute(), now.time().second()};
    pushEvent(deviceNo, event);
    return true;
}

void DeviceCommander::pushEvent(int deviceNo, const DeliveredEvent& event)
{
    // The order is fixed by the eleven values of a fan-out entry: device, door, card, six date and
    // time parts, event, extra. Reader, sequence and text are not carried.
    m_engine.inoutBuffer().add({deviceNo, event.door, event.card, event.when[0], event.when[1], event.when[2],
                                event.when[3], event.when[4], event.when[5], event.event, event.extra});
}

int DeviceCommander::readEvent(int deviceNo, EventRead mode, DeliveredEvent& event)
{
    return readRecord(deviceNo, mode, true, event);
}

int DeviceCommander::peekEvent(int deviceNo, DeliveredEvent& event, Delivery* delivery)
{
    // Outside family 2 the Remove read is used without its acknowledgement, which leaves the
    // record in place. A number that is not loaded falls through to the second call, where
    // readRecord refuses it.
    if (loaded(deviceNo) && familyOf(m_engine.tables().device(deviceNo).typeNo) == Family::Two)
        return readRecord(deviceNo, EventRead::Keep, false, event, delivery);
    return readRecord(deviceNo, EventRead::Remove, false, event, delivery);
}

int DeviceCommander::acknowledgeEvent(int deviceNo, const DeliveredEvent& event, Delivery* delivery)
{
    // Link events have no record behind them in the device, so there is nothing to remove. Paused
    // polling is not tested, so a record already stored can still be acknowledged during a pause.
    if (event.fromLinkState || !loaded(deviceNo))
        return 0;
    return event.removal.empty() ? 0 : sendAcknowledgement(deviceNo, event.removal, delivery);
}

bool DeviceCommander::takeLinkEvent(int deviceNo, DeliveredEvent& event)
{
    if (m_engine.pollPaused() || !loaded(deviceNo))
        return false;
    event = DeliveredEvent{};
    return linkEvent(deviceNo, event);
}

void DeviceCommander::restoreLinkEvent(int deviceNo, const DeliveredEvent& event)
{
    if (!event.fromLinkState || !loaded(deviceNo))
        return;
    // Runs the transition of linkEvent backwards: 91 goes from reported to newly offline, 92 from
    // online to newly online. If the link has changed meanwhile the exchange fails and the newer
    // state stands.
    int expected = event.event == 91 ? kLinkOfflineReported : kLinkOnline;
    m_engine.tables().device(deviceNo).linkState.compare_exchange_strong(
        expected, event.event == 91 ? kLinkNewlyOffline : kLinkNewlyOnline);
}

int DeviceCommander::readRecord(int deviceNo, EventRead mode, bool acknowledge, DeliveredEvent& event,
                                Delivery* delivery)
{
    if (m_engine.pollPaused() || !loaded(deviceNo))
        return 0;
    event = DeliveredEvent{};
    // Returns at once, without asking the device; linkEvent has already put the event into the
    // fan-out buffer, so it must not be pushed again below.
    if (linkEvent(deviceNo, event))
        return 1;
    const DeviceProfile device = profile(deviceNo);
    if (mode == EventRead::Keep && device.deviceTypeNo != 2)
        return 0;
    const std::optional<std::string> body = readEventBody(device, mode);
    if (!body)
        return 0;
    std::string reply;
    const int status = m_engine.send(deviceNo, *body, reply, 0, false, SendMode::Retry, delivery);
    if (status != 1)
        return status;
    const std::optional<EventRecord> record = decodeEvent(device, mode, reply);
    // Type-2 records from version 5 on are acknowledged by their sequence, so one that is not
    // exactly 7 characters long is treated like a record that could not be decoded.
    const bool imRecord = device.deviceTypeNo == 2 && device.protocolVersion >= 5;
    // The command that removes the record, by the version it was read with.
    const auto removal = [&](std::string_view sequence) {
        // Filled for peeking callers only; with acknowledge set the removal stays empty, because
        // this method sends the command itself or, in Keep mode, hands over the sequence.
        return acknowledge ? std::string() : acknowledgeEventBody(device, sequence).value_or(std::string());
    };
    if (!record || (imRecord && record->sequence.size() != 7)) {
        // Not decoded: the record stays in the device. A caller that peeks is told of it, so that
        // it can keep the record and remove it where the protocol has a command for that.
        event.undecoded = !acknowledge && !reply.empty();
        // No sequence is at hand here, so whether a removal command results depends on the
        // device's protocol version.
        event.removal = removal({});
        event.text = std::move(reply);
        return 0;
    }
    event.removal = removal(record->sequence);
    event.text = reply;
    event.door = record->door;
    event.card = int(record->card);
    event.when = {record->year, record->month, record->day, record->hour, record->minute, record->second};
    event.event = record->event;
    event.extra = record->extra;
    event.reader = record->reader;
    if (mode == EventRead::Remove) {
        // A record peeked at stays in the device until the caller has stored it.
        if (acknowledge) {
            // The status of the acknowledgement is not used: the record has been read and is
            // delivered either way. If the removal did not reach the device, a later read can
            // return the same record.
            waitDelay();
            if (const std::optional<std::string> ack = acknowledgeEventBody(device, record->sequence))
                sendAcknowledgement(deviceNo, *ack);
            // Families 1 and 3 and type 5 pause again after the acknowledgement.
            if (device.deviceTypeNo != 2)
                waitDelay();
        }
    } else if (imRecord) {
        waitDelay();
        event.sequence = record->sequence; // the caller acknowledges the record later
    } else {
        // Reached by a Keep read of a type-2 controller below version 5. Its event.sequence stays
        // empty, as these records are not acknowledged by sequence.
        m_engine.clock().sleepMs(1);
    }
    m_engine.markActivity(kEventActivity);
    // Peeked records are pushed too, before the caller has stored them, so one that is never
    // acknowledged enters the buffer again when it is read again.
    pushEvent(deviceNo, event);
    return 1;
}

int DeviceCommander::readRawRecord(int deviceNo, int mode, std::string& record, int& event)
{
    if (m_engine.pollPaused() || !loaded(deviceNo))
        return 0;
    event = 0;
    DeliveredEvent link;
    // A link change also gives 1, but with event set to 91 or 92 and record untouched; a real
    // record leaves event at 0. Callers must look at event before they use record.
    if (linkEvent(deviceNo, link)) {
        event = link.event;
        return 1;
    }
    if (mode != 0 && mode != 1)
        return 0;
    std::string reply;
    const int status = m_engine.send(deviceNo, mode == 0 ? std::string() : std::string("C"), reply);
    if (status != 1)
        return status;
    // The reply must be longer than this, so mode 0 needs at least 23 characters and mode 1 at
    // least 26. The length test runs first; then the leading four characters, read as a number,
    // must equal the device's id, which drops replies of other devices.
    const std::size_t minimum = mode == 0 ? 22 : 25;
    if (reply.size() <= minimum || toNumber(std::string_view(reply).substr(0, 4)) != m_engine.tables().device(deviceNo).deviceId.load())
        return 0;
    record = reply;
    // The record is neither acknowledged nor put into the fan-out buffer here.
    waitDelay();
    m_engine.markActivity(kEventActivity);
    return 1;
}

int DeviceCommander::readPreviousEvent(int deviceNo, int index, DeliveredEvent& event)
{
    if (!m_engine.holdPolling() || !loaded(deviceNo))
        return 0;
    // Only door and card are cleared in advance; on failure the other fields keep what the caller
    // had in them.
    event.door = 0;
    event.card = 0;
    const int typeNo = m_engine.tables().device(deviceNo).typeNo;
    const std::optional<std::string> body = previousEventBody(typeNo, index);
    if (!body)
        return 0;
    std::string reply;
    if (m_engine.send(deviceNo, *body, reply) != 1)
        return 0;
    const std::optional<EventRecord> record = decodePreviousEvent(typeNo, reply);
    if (!record)
        return 0;
    // Extra, reader and text are not filled, and the event is not pushed to the fan-out buffer,
    // unlike a record from readRecord.
    event.door = record->door;
    event.card = int(record->card);
    event.when = {record->year, record->month, record->day, record->hour, record->minute, record->second};
    event.event = record->event;
    m_engine.markActivity(kEventActivity);
    return 1;
}

int DeviceCommander::deleteOneEvent(int deviceNo)
{
    if (!loaded(deviceNo))
        return 0;
    return sendBody(deviceNo, deleteOneEventBody(m_engine.tables().device(deviceNo).typeNo));
}

int DeviceCommander::deleteAllEvents(int deviceNo)
{
    if (!loaded(deviceNo))
        return 0;
    return sendBody(deviceNo, deleteAllEventsBody(m_engine.tables().device(deviceNo).typeNo));
}

int DeviceCommander::eventCount(int deviceNo, int& count)
{
    if (!loaded(deviceNo))
        return 0;
    const int typeNo = m_engine.tables().device(deviceNo).typeNo;
    // Family 1 is not asked: count becomes 0 and so does the result. After a failed exchange with
    // another family the caller's count is left as it was.
    if (familyOf(typeNo) == Family::One) {
        count = 0;
        return 0;
    }
    const std::optional<std::string> body = eventCountBody(typeNo);
    if (!body)
        return 0;
    std::string reply;
    if (m_engine.send(deviceNo, *body, reply) != 1)
        return 0;
    count = decodeEventCount(typeNo, reply);
    return 1;
}

} // namespace qz::com
