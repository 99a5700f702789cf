// The request ring, the dispatcher and the rules of link health, driven by a fake clock and a
// fake transport that serves the ring when the caller sleeps.
#include "ClientModeLink.h"
#include "Dispatcher.h"
#include "Engine.h"
#include "FakeClock.h"
#include "LinkHealth.h"
#include "FreePort.h"
#include "ManualClock.h"
#include "RequestRing.h"
#include "TcpClientTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include <string>
#include <vector>

using namespace qz::com;
using qztest::FakeClock;

namespace {

// Must stay the highest device number counted in the tables: the tests use kDevice + 1 as a number
// just past the end, and 0 as one just before the start.
constexpr int kDevice = 7;

// One device on one ring; the transport side is whatever the test does on each sleep.
class Dispatch : public ::testing::Test {
protected:
    // Puts the whole way to the device in working order: an accepting ring, a device with a port
    // and a type, a device count that reaches its number, and open ports. A test that wants a
    // refusal takes one of these away again.
    void SetUp() override
    {
        ring.setAccepting(true);
        tables.device(kDevice).portNo = 1;
        tables.device(kDevice).typeNo = 1;
        tables.deviceCount = kDevice;
        dispatcher.setPortsOpen(true);
        dispatcher.setRetryCount(3);
    }

    // A transport that completes each request it finds with the given status.
    void serveWith(int status, std::string reply = {})
    {
        // Runs inside the caller's own sleep, so the outcome is in the ring when the waiting loop
        // looks again. Status and reply are captured by value because the handler outlives this
        // call. It serves at most one request per sleep and keeps a copy, which lets a test count
        // the attempts.
        clock.onSleep = [this, status, reply] {
            if (const auto request = ring.takeNext()) {
                served.push_back(*request);
                ring.complete(status, reply);
            }
        };
    }

    EngineTables tables;
    FakeClock clock;
    RequestRing ring;
    // The lookup gives the same ring for whatever port number is asked. Members are built in the
    // order they are declared, so the dispatcher has to stay below the tables and the clock it is
    // given.
    Dispatcher dispatcher{tables, clock, [this](int) { return &ring; }};
    std::vector<Request> served;
};

} // namespace

// No sleep handler is set, so sleeping only passes time. One attempt waits 4 * 600 = 2400 ms and
// three attempts 7200 ms; the upper bound leaves 20 ms of slack for each. The failure is counted
// once for the whole request although three slots, 0 to 2, were used.
TEST_F(Dispatch, ATransportThatNeverCompletesCostsRetryCountTimesFourTimeouts)
{
    const std::int64_t start = clock.nowMs();
    std::string reply;
    EXPECT_EQ(dispatcher.sendAndWait(kDevice, "AB", false, 600, reply), 5);
    const std::int64_t elapsed = clock.nowMs() - start;
    EXPECT_GT(elapsed, 3 * 4 * 600);
    EXPECT_LT(elapsed, 3 * 4 * 600 + 3 * 20);
    EXPECT_EQ(ring.writeIndex(), 2) << "one slot per attempt";
    EXPECT_EQ(dispatcher.failedRequests(), 1);
    EXPECT_EQ(tables.device(kDevice).lastStatus, 5);
}

TEST_F(Dispatch, ACompletedStatusEndsTheRequestAtOnce)
{
    for (int status : {1, 3}) {
        served.clear();
        // Both rounds offer the same text, so the empty reply after status 3 shows that the text
        // of a failed request is withheld, not that there was none.
        serveWith(status, "0123");
        std::string reply;
        EXPECT_EQ(dispatcher.sendAndWait(kDevice, "AB", false, 600, reply), status);
        EXPECT_EQ(served.size(), 1u) << "no second attempt after status " << status;
        EXPECT_EQ(reply, status == 1 ? "0123" : "");
        EXPECT_EQ(tables.device(kDevice).lastStatus, status);
        EXPECT_EQ(tables.device(kDevice).lastReplyLength, status == 1 ? 4 : 0);
    }
    EXPECT_EQ(dispatcher.failedRequests(), 1) << "only the CRC error counts";
}

TEST_F(Dispatch, EachRequestCarriesItsOwnTimeout)
{
    // Two callers with different time-outs: each slot keeps its own, and each caller gives up
    // after four times its own.
    EXPECT_EQ(dispatcher.post(kDevice, "AB", false, 800), 0);
    // post() returns the slot it filled without waiting, so two requests can stand in the ring
    // together and be taken in the order they were posted.
    EXPECT_EQ(dispatcher.post(kDevice, "AC", false, 600), 1);
    EXPECT_EQ(ring.takeNext()->timeoutMs, 800);
    ring.complete(1, "x");
    EXPECT_EQ(ring.takeNext()->timeoutMs, 600);
    ring.complete(1, "y");

    // With a single attempt the elapsed time is one wait: just over 3200 ms for a time-out of 800,
    // and just over 1200 ms for 300.
    dispatcher.setRetryCount(1);
    for (int timeout : {800, 300}) {
        const std::int64_t start = clock.nowMs();
        std::string reply;
        EXPECT_EQ(dispatcher.sendAndWait(kDevice, "AB", false, timeout, reply), 5);
        EXPECT_GT(clock.nowMs() - start, 4 * timeout);
        EXPECT_LE(clock.nowMs() - start, 4 * timeout + 5);
    }
}

TEST_F(Dispatch, SlotsWrapAfter999AndAreReadBack)
{
    serveWith(1, "ok");
    // The first request gets slot 0, so 1000 requests leave the write index at 999, the last slot
    // of the ring.
    for (int i = 0; i < kRingSlots; ++i) {
        std::string reply;
        ASSERT_EQ(dispatcher.sendAndWait(kDevice, "AB", false, 600, reply), 1) << i;
    }
    EXPECT_EQ(ring.writeIndex(), 999);
    // The handler has to go before the next request, which is taken and completed by hand. Slot 0
    // still holds "ok" from the first round, so reading "wrapped" proves that the new answer
    // replaced the old one.
    clock.onSleep = nullptr;
    EXPECT_EQ(dispatcher.post(kDevice, "AB", false, 600), 0) << "the request after slot 999 gets slot 0";
    ring.takeNext();
    ring.complete(1, "wrapped");
    std::string reply;
    EXPECT_EQ(dispatcher.read(kDevice, 0, reply), 1);
    EXPECT_EQ(reply, "wrapped");
}

TEST_F(Dispatch, AFullBacklogRefusesAndTheRequestEndsWithTimeout)
{
    // The slot at the read index counts only once the write index has moved past it.
    for (int i = 0; i <= kRingBacklogLimit; ++i)
        EXPECT_EQ(ring.reserve(), i);
    // Eleven reservations took slots 0 to 10. With the read index still at 0 the distance is 10,
    // which is the limit.
    EXPECT_EQ(ring.backlog(), 10);
    EXPECT_EQ(dispatcher.post(kDevice, "AB", false, 600), -1) << "a write index 10 ahead refuses";

    const std::int64_t start = clock.nowMs();
    std::string reply;
    EXPECT_EQ(dispatcher.sendAndWait(kDevice, "AB", false, 600, reply), 5);
    // An exact figure, because a refused attempt has no slot to wait on: it costs its 20 ms pause
    // and none of the 2400 ms an unanswered request would.
    EXPECT_EQ(clock.nowMs() - start, 3 * 20) << "three refused attempts of 20 ms";
    EXPECT_EQ(tables.device(kDevice).lastStatus, 5);
}

TEST_F(Dispatch, RequestsThatCannotBeDispatchedAreNotDone)
{
    std::string reply;
    // A marker that none of the outcomes here would write, so finding it unchanged at the end
    // shows that the table was not touched.
    tables.device(kDevice).lastStatus = 9;
    for (int deviceNo : {0, kDevice + 1})
        EXPECT_EQ(dispatcher.sendAndWait(deviceNo, "AB", false, 600, reply), 0) << deviceNo;
    dispatcher.setPortsOpen(false);
    EXPECT_EQ(dispatcher.sendAndWait(kDevice, "AB", false, 600, reply), 0);
    EXPECT_EQ(tables.device(kDevice).lastStatus, 9) << "the device table is left alone";
}

TEST_F(Dispatch, ClosingThePortsEndsAWaitingRequestWithNotDone)
{
    // The device count drops to 0 while the caller waits, which puts device 7 out of range. The
    // waiting loop must therefore check the device again on its way; otherwise the call would run
    // through its time-outs and return 5. The upper bound also shows that no further attempt
    // follows.
    clock.onSleep = [this] {
        if (clock.nowMs() > 1'000'100)
            tables.deviceCount = 0;
    };
    std::string reply;
    EXPECT_EQ(dispatcher.sendAndWait(kDevice, "AB", false, 600, reply), 0);
    EXPECT_LT(clock.nowMs(), 1'000'200);
}

TEST_F(Dispatch, AWaiterWhoseSlotWasClearedTimesOutAndNeverTakesAnotherRequestsReply)
{
    // While the caller waits, the transport clears the ring and serves another controller's
    // request from the same slot.
    constexpr int kOther = 8;
    tables.device(kOther).portNo = 1;
    tables.device(kOther).typeNo = 1;
    tables.deviceCount = kOther;
    dispatcher.setRetryCount(1);
    bool cleared = false;
    // Acts on the first sleep only. Clearing sends the write index back to the start, so the new
    // reservation gets the very slot the caller is waiting on. Both requests carry the command
    // "IA", so neither slot number nor command tells them apart; the caller has to notice that its
    // reservation is gone.
    clock.onSleep = [&] {
        if (cleared)
            return;
        cleared = true;
        ring.clear();
        const int slot = ring.reserve();
        ring.fill(slot, Request{kOther, false, 1, 600, "IA"});
        ring.takeNext();
        ring.complete(1, "the other controller's record");
    };
    std::string reply;
    // Starts with a value the test does not expect, so PortBusy must have been written by the
    // call.
    Delivery delivery = Delivery::Served;
    EXPECT_EQ(dispatcher.sendAndWait(kDevice, "IA", false, 600, reply, SendMode::Retry, &delivery), 5);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(delivery, Delivery::PortBusy) << "the port's doing, not the controller's";
    EXPECT_LT(clock.nowMs(), 1'000'000 + 600) << "known at once, not after four time-outs";
}

TEST_F(Dispatch, AnAcknowledgementWhoseOutcomeWasClearedIsNotSentAgain)
{
    // The transport serves the request and clears the ring before the caller has read it: the
    // controller carried it out, but the caller cannot know. A read may go out again; an
    // acknowledgement that deletes the oldest record must not.
    for (const SendMode mode : {SendMode::Retry, SendMode::AtMostOnce}) {
        served.clear();
        ring.clear();
        // Takes, completes and clears within one sleep, so the caller never gets to see the status
        // 1. Each attempt that goes out leaves one entry in served: three with Retry, which is the
        // fixture's retry count, and one with AtMostOnce.
        clock.onSleep = [this] {
            if (const auto request = ring.takeNext()) {
                served.push_back(*request);
                ring.complete(1, "");
                ring.clear();
            }
        };
        std::string reply;
        EXPECT_EQ(dispatcher.sendAndWait(kDevice, "IB", false, 600, reply, mode), 5);
        EXPECT_EQ(served.size(), mode == SendMode::Retry ? 3u : 1u);
    }
}

TEST_F(Dispatch, ARefusalTellsABusyPortFromALineThatIsDown)
{
    std::string reply;
    Delivery delivery = Delivery::Served;
    // One reservation more than the limit, since the slot at the read index does not count as
    // backlog.
    for (int i = 0; i < kRingBacklogLimit + 1; ++i)
        ring.reserve();
    EXPECT_EQ(dispatcher.sendAndWait(kDevice, "IA", false, 600, reply, SendMode::Retry, &delivery), 5);
    EXPECT_EQ(delivery, Delivery::PortBusy);
    // Empties the backlog first, so the second refusal can only come from the ring no longer
    // accepting. The delivery still reads PortBusy from the first call, so LineDown has to be
    // newly written.
    ring.clear();
    ring.setAccepting(false);
    EXPECT_EQ(dispatcher.sendAndWait(kDevice, "IA", false, 600, reply, SendMode::Retry, &delivery), 5);
    EXPECT_EQ(delivery, Delivery::LineDown);
}

TEST_F(Dispatch, ARequestNotSentInTimeIsTakenBackAndOneThatWentOutIsWaitedFor)
{
    // The transport takes the request after `takenAt` ms (never when -1) and completes it after
    // `doneAt` ms, or with status -1 passes it over unsent then (it held the request while the
    // controller owed an answer, and another controller's request waits); the caller gives up
    // after four time-outs of 600 ms.
    const struct {
        const char* name;
        int takenAt;
        int doneAt;
        int status;
        int expected;
        Delivery delivery;
        std::int64_t atLeastMs;
        std::int64_t atMostMs;
    } cases[] = {
        {"never taken: taken back, nothing went out", -1, -1, 0, 5, Delivery::PortBusy, 2400, 2420},
        {"taken just in time, not answered", 2390, 2990, 5, 5, Delivery::Served, 2990, 3000},
        {"taken just in time, answered", 2390, 2500, 1, 1, Delivery::Served, 2500, 2510},
        {"taken and never completed", 2390, -1, 0, 5, Delivery::Served, 2400 + 600, 2400 + 600 + 2010},
        {"taken, held and passed over unsent", 2390, 2500, -1, 5, Delivery::PortBusy, 2500, 2510},
    };
    // One attempt per case, so that the elapsed time is that of a single wait and not a sum over
    // retries.
    dispatcher.setRetryCount(1);
    for (const auto& c : cases) {
        ring.clear();
        served.clear();
        const std::int64_t start = clock.nowMs();
        bool taken = false;
        clock.onSleep = [&] {
            const std::int64_t now = clock.nowMs() - start;
            if (!taken && c.takenAt >= 0 && now >= c.takenAt) {
                if (const auto request = ring.takeNext()) {
                    served.push_back(*request);
                    taken = true;
                }
            }
            // The size of served doubles as a state: 1 means taken and open, 2 means finished. The
            // extra copy pushed below keeps later sleeps from completing the same request again.
            if (taken && c.doneAt >= 0 && now >= c.doneAt && served.size() == 1) {
                if (c.status < 0)
                    ring.passOver();
                else
                    ring.complete(c.status, "ok");
                served.push_back(served.front());
            }
        };
        std::string reply;
        // None of the cases expects LineDown, so a call that left the delivery unset would be
        // noticed.
        Delivery delivery = Delivery::LineDown;
        EXPECT_EQ(dispatcher.sendAndWait(kDevice, "IA", false, 600, reply, SendMode::Retry, &delivery), c.expected) << c.name;
        const std::int64_t elapsed = clock.nowMs() - start;
        EXPECT_GE(elapsed, c.atLeastMs) << c.name;
        EXPECT_LE(elapsed, c.atMostMs) << c.name;
        if (c.expected != 1) {
            EXPECT_EQ(delivery, c.delivery) << c.name;
        }
        // The handler refers to locals of this round, such as start and taken, so it must be
        // removed before they go out of scope.
        clock.onSleep = nullptr;
        if (c.takenAt < 0) {
            EXPECT_FALSE(ring.takeNext()) << c.name << ": nothing left for the line";
        }
    }
}

TEST(RequestRingTest, DroppingTheBacklogKeepsTheAnswersNotYetRead)
{
    RequestRing ring;
    ring.setAccepting(true);
    // The generation goes with the slot number through fill() and result(). Slots are used again
    // after a turn of the ring or a clear, and the pair tells one use from another.
    const Reservation answered = ring.reserveSlot();
    ring.fill(answered.slot, Request{3, false, 1, 600, "IA"}, answered.generation);
    ASSERT_TRUE(ring.takeNext());
    ring.complete(1, "record");
    std::vector<Reservation> waiting;
    for (int i = 0; i < kRingBacklogLimit; ++i) {
        waiting.push_back(ring.reserveSlot());
        ring.fill(waiting.back().slot, Request{3, false, 1, 600, "IA"}, waiting.back().generation);
    }
    // Slot 0 is answered and slots 1 to 10 are waiting. Dropping marks those ten and moves the
    // read index past them, but leaves the write index alone, so the next reservation gets slot 11
    // and the answer in slot 0 stays readable.
    ring.dropPending();
    EXPECT_EQ(ring.result(answered.slot, answered.generation).reply, "record");
    for (const Reservation& r : waiting)
        EXPECT_TRUE(ring.result(r.slot, r.generation).dropped);
    EXPECT_EQ(ring.backlog(), 0);
    EXPECT_FALSE(ring.takeNext());
    const Reservation next = ring.reserveSlot();
    EXPECT_EQ(next.slot, waiting.back().slot + 1) << "goes on after the last one reserved";
    ring.fill(next.slot, Request{3, false, 1, 600, "IB"}, next.generation);
    // The dropped requests all said "IA", so "IB" shows that the transport went straight to the
    // new one.
    const std::optional<Request> taken = ring.takeNext();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->command, "IB");
}

TEST(RequestRingTest, OverManyRoundsTheTransportTakesEachRequestOnceAndNothingElse)
{
    // Requests served one by one, with now and then a full backlog dropped or requests taken
    // back, so that the read index jumps; over several turns of the ring the transport takes
    // exactly the requests still waiting, each once, never an answer of an earlier round.
    RequestRing ring;
    ring.setAccepting(true);
    std::set<std::string> waiting;
    std::vector<std::string> takenTwiceOrUnknown;
    int next = 0;
    // Gives each request a command of its own, so a command that is not in the waiting set was
    // either taken before or dropped or withdrawn.
    const auto post = [&] {
        const Reservation r = ring.reserveSlot();
        EXPECT_GE(r.slot, 0);
        const std::string command = "IB" + std::to_string(next++);
        ring.fill(r.slot, Request{3, false, 1, 600, command}, r.generation);
        waiting.insert(command);
        return r;
    };
    // Every 50 rounds post 48 single requests, 11 that are dropped and 4 that are withdrawn, 63 in
    // all. Over 3000 rounds that makes 3780 requests, more than three turns of the 1000 slots, so
    // old answers lie in the slots the read index jumps over.
    for (int round = 0; round < 3000; ++round) {
        if (round % 50 == 7) {
            for (int i = 0; i < kRingBacklogLimit + 1; ++i)
                post();
            ring.dropPending();
            waiting.clear();
        } else if (round % 50 == 23) {
            std::vector<Reservation> taken;
            for (int i = 0; i < 4; ++i)
                taken.push_back(post());
            // Nothing has been taken since these were posted, so each can still be called back as
            // not sent.
            for (const Reservation& r : taken)
                ASSERT_EQ(ring.withdraw(r.slot, r.generation), Withdrawal::NotSent);
            waiting.clear();
        } else {
            post();
        }
        // Completes each request before asking for the next. Erasing gives 1 for a request still
        // waiting and 0 for a stale or repeated one, while the check after the loop finds those
        // that were missed.
        while (const std::optional<Request> request = ring.takeNext()) {
            if (waiting.erase(request->command) != 1)
                takenTwiceOrUnknown.push_back(request->command);
            ring.complete(1, "");
        }
        ASSERT_TRUE(waiting.empty()) << round;
        ASSERT_FALSE(ring.hasWork()) << round;
    }
    EXPECT_EQ(takenTwiceOrUnknown, std::vector<std::string>{});
}

// Follows one slot from reservation to clearing. Reserving and filling are separate steps, and a
// take that finds an unfilled slot or another port's request leaves it in place, which is why the
// later take for port 2 still succeeds.
TEST(RequestRingTest, TheTransportTakesOnlyFilledSlotsOfItsPortAndClearsBehind)
{
    RequestRing ring;
    EXPECT_EQ(ring.reserve(), -1) << "a ring whose transport does not run refuses";
    ring.setAccepting(true);
    const int slot = ring.reserve();
    EXPECT_FALSE(ring.takeNext()) << "reserved but not yet filled";
    ring.fill(slot, Request{3, false, 2, 600, "AB"});
    EXPECT_FALSE(ring.takeNext(1)) << "a slot of another port";
    const std::optional<Request> request = ring.takeNext(2);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->command, "AB");
    ring.complete(6, "ignored");
    EXPECT_EQ(ring.result(slot).status, 6);
    EXPECT_EQ(ring.result(slot).reply, "");
    // Clearing puts the indexes back to -1 and 0, so the next reservation starts at slot 0, and it
    // wipes the outcomes of the slots too.
    ring.clear();
    EXPECT_EQ(ring.writeIndex(), -1);
    EXPECT_EQ(ring.readIndex(), 0);
    EXPECT_EQ(ring.result(slot).status, 0);
}

TEST(LinkHealthTest, FailuresMoveTheLinkStateByKind)
{
    struct Case {
        const char* name;
        std::vector<int> statuses;
        int failureCount;
        int linkState;
        bool closesLine;
    };
    // All cases run with a limit of 5. Time-outs are given three times as long: 5 leave the link
    // online, 15 take it offline. CRC errors take it offline at 5 and also ask for the line to be
    // closed. One success sets the count back to 0, and statuses 6 and 0 leave it at 0.
    const std::vector<Case> cases = {
        {"five time-outs", std::vector<int>(5, 5), 5, kLinkOnline, false},
        {"fifteen time-outs", std::vector<int>(15, 5), 15, kLinkNewlyOffline, false},
        {"five CRC errors", std::vector<int>(5, 3), 5, kLinkNewlyOffline, true},
        {"four framing errors", std::vector<int>(4, 2), 4, kLinkOnline, false},
        {"errors then success", {3, 3, 3, 3, 1}, 0, kLinkOnline, false},
        {"incomplete type-31 reply", {6, 0}, 0, kLinkOnline, false},
    };
    for (const Case& c : cases) {
        DeviceEntry device;
        device.reset();
        bool closes = false;
        // Overwritten by each outcome, so the check below is about the last one: the line is to be
        // closed at the failure that reaches the limit.
        for (int status : c.statuses)
            closes = countOutcome(device, status, 5);
        EXPECT_EQ(device.failureCount, c.failureCount) << c.name;
        EXPECT_EQ(device.linkState, c.linkState) << c.name;
        EXPECT_EQ(closes, c.closesLine) << c.name;
    }

    DeviceEntry reported;
    reported.reset();
    // Only the link state differs from a fresh device. The success in the table above leaves an
    // online link as it is, whereas here it has to produce a change that can be reported.
    reported.linkState = kLinkOfflineReported;
    countOutcome(reported, 1, 5);
    EXPECT_EQ(reported.linkState, kLinkNewlyOnline) << "a reported offline device comes back online";
}

TEST(LinkHealthTest, UnservedRequestsCountOnlyAfterTheFirstMinute)
{
    DeviceEntry device;
    device.reset();
    countUnserved(device, 5, false);
    EXPECT_EQ(device.failureCount, 0);
    // Seven calls leave a count of 5: it stops at the limit and does not grow on while the device
    // stays unserved.
    for (int i = 0; i < 7; ++i)
        countUnserved(device, 5, true);
    EXPECT_EQ(device.failureCount, 5);
    EXPECT_EQ(device.linkState, kLinkNewlyOffline);
}

TEST(LinkHealthTest, RedialTimingGrowsWithTheTimeDownAndStaysBounded)
{
    constexpr std::int64_t kSecond = 1000;
    // The random part must stay bounded for a negative number as well, which a plain remainder
    // would not keep positive.
    for (int random : {0, 1, 12345, -7})
        EXPECT_LE(reconnectBackoffSeconds(100000, random), 609);

    FakeClock clock;
    DialSchedule link(clock.nowMs());
    // The spread of 20 s belongs to this attempt, so the next one is due after more than 150 + 20
    // = 170 s: not yet at 170, but at 171.
    link.attemptStarted(clock.nowMs(), 20);
    link.connected(clock.nowMs());
    link.lost(clock.nowMs());
    // Lost after it was just seen connected: redialled 150 s + the spread later.
    clock.advance(170 * kSecond);
    EXPECT_FALSE(link.attemptDue(clock.nowMs(), 0));
    clock.advance(1 * kSecond);
    EXPECT_TRUE(link.attemptDue(clock.nowMs(), 0));

    // Down for more than two hours: attempts 750 s + spread + 600..609 s apart.
    clock.advance(3 * 3600 * kSecond);
    link.attemptStarted(clock.nowMs(), 10);
    clock.advance(599 * kSecond);
    EXPECT_FALSE(link.attemptExpired(clock.nowMs()));
    clock.advance(1 * kSecond);
    EXPECT_TRUE(link.attemptExpired(clock.nowMs())) << "an attempt is given up after 600 s";
    // Counted from the start of the attempt, of which 600 s have passed already. The wait is 750 +
    // 10 for the spread + 605 for the back-off, the 5 coming from the random number: 1365 s is not
    // yet enough, 1366 s is.
    clock.advance((750 + 10 + 605 - 600) * kSecond);
    EXPECT_FALSE(link.attemptDue(clock.nowMs(), 5));
    clock.advance(1 * kSecond);
    EXPECT_TRUE(link.attemptDue(clock.nowMs(), 5));
}

TEST(TcpClientDialTest, ARefusedOrUnresolvedDialIsTriedAgainAfterAbout150Seconds)
{
    // Nothing listens on the port, or the host has no address: each attempt fails at once and
    // the next follows 150 s + 0..29 s later (the link was seen a moment ago, so no back-off).
    for (const std::string host : {"127.0.0.1", "qz-no-such-host.invalid"}) {
        // The transport's minutes pass a second at a time, each second lived through by its
        // thread before the next, however little of the host it gets.
        qztest::ManualClock clock;
        EngineTables tables;
        std::atomic<int> errorCount{5};
        RequestRing ring;
        TcpClientTransport transport(TransportContext{tables, errorCount, clock, {}}, ring, 1, host, qztest::freePort());
        transport.start();
        // The first dial happens at time 0, so the thread has to come to rest before the clock is
        // first moved.
        ASSERT_TRUE(clock.waitQuiet(1)) << host;
        for (int second = 0; second < 1000; ++second) {
            clock.advance(1000);
            ASSERT_TRUE(clock.waitQuiet(1)) << host << " at " << second << " s";
        }
        // From here on nobody advances the clock by hand, so it must run by itself before stop()
        // is called on a thread that sleeps by it.
        clock.runFreely();
        transport.stop();
        // Attempts at 0 s and then every 150..179 s: at least 6 in 1000 s (13 minutes apart: 2).
        EXPECT_GE(transport.failedDials(), 6) << host;
        // With the shortest gap of about 150 s the dials fall at 0, 150 and so on up to 900, which
        // is seven; with about 179 s they end near 895, which is six.
        EXPECT_LE(transport.failedDials(), 7) << host;
    }
}

TEST(PollHoldTest, CommandsHoldThePollThreadsForFiveSecondsWithoutSuspendingThem)
{
    FakeClock clock;
    Engine engine(clock, QString());
    EXPECT_FALSE(engine.holdPolling()) << "nothing to hold while the communication is closed";
    engine.openCommunication();
    EXPECT_FALSE(engine.pollingHeld());
    EXPECT_TRUE(engine.holdPolling());
    EXPECT_TRUE(engine.pollingHeld());
    clock.advance(4000);
    // Holds do not add up: the five seconds start again at 4000. Polling is still held at 8999,
    // long after the first hold would have ended at 5000, and is free at 9000.
    engine.holdPolling(); // a later command extends the hold
    clock.advance(4999);
    EXPECT_TRUE(engine.pollingHeld());
    clock.advance(1);
    EXPECT_FALSE(engine.pollingHeld()) << "the poll threads go on by themselves";
}

TEST(ClientModeLinkTest, EnvelopesAndPushedRecords)
{
    // After the prefix come three numbers padded to four digits, here 0017, 0012 and 0600, and
    // then the command. The flag chooses between PC and PD.
    EXPECT_EQ(requestEnvelope(false, 17, 12, 600, "AB"), "PC-001700120600AB");
    EXPECT_EQ(requestEnvelope(true, 9999, 1, 2000, ""), "PD-999900012000");
    const std::optional<InoutEvent> event = pushedEvent("IA-001220261213080102000130000000000211");
    ASSERT_TRUE(event);
    // The text reads 0012, the time 20261213080102, 0001, 3000000000, 02 and 11; the event holds
    // these in another order, with the 11 before the 2. The value 3000000000 does not fit a signed
    // 32-bit int, so its bits are kept and it reads as -1294967296.
    EXPECT_EQ(*event, (InoutEvent{12, 1, int(3000000000u), 2026, 12, 13, 8, 1, 2, 11, 2}));
    EXPECT_FALSE(pushedEvent("IA-00122026121308010200013000000000021x")) << "a field that is not a number";
    EXPECT_FALSE(pushedEvent("IA-0012202612130801020001300000000002")) << "too short";
}
