#pragma once
// A punch stored as the device library stores the events it collects: through its event store,
// on a connection of its own to the main database, adding the door row of a channel it does
// not know yet.
#include "EventStore.h"

#include <QDateTime>
#include <QSqlDatabase>

#include <gtest/gtest.h>

namespace qztest {

// Stores a punch (event 11) of the controller's channel at the moment; a failed store fails
// the test.
inline void storeDevicePunch(QSqlDatabase& main, int deviceNo, int channel, const QDateTime& when)
{
    qz::com::CollectedEvent event;
    event.deviceNo = deviceNo;
    event.deviceTypeNo = 3;
    event.record.door = channel;
    event.record.card = 4711;
    event.record.year = when.date().year();
    event.record.month = when.date().month();
    event.record.day = when.date().day();
    event.record.hour = when.time().hour();
    event.record.minute = when.time().minute();
    event.record.second = when.time().second();
    event.record.event = 11;
    qz::com::EventStoreOptions options;
    options.retryWaitMs = 0;
    options.now = [when] { return when; };
    qz::com::EventStore store(main.connectionName(), QStringLiteral("device-library-store"), options);
    ASSERT_TRUE(store.isOpen());
    const qz::com::StoreOutcome outcome = store.store({event});
    ASSERT_TRUE(outcome.mayAcknowledge) << outcome.error.toStdString();
}

} // namespace qztest
