// Reads, writes and line control through a pseudo-terminal.
#include <fcntl.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "pty_fixture.h"
#include "serial/serial_port.h"

namespace {

// Each test starts with the port opened on the fixture's pseudo-terminal device, its event set
// emptied before Open.
class TransferTest : public PtyTest {
protected:
    void SetUp() override
    {
        PtyTest::SetUp();
        port.SetPort(device_);
        port.SetEvents({});
        port.Open();
    }
    TComPort port;
};

// Bytes each differing from its neighbours, so that one lost, doubled or out of place shows.
std::string pattern_of(size_t n)
{
    // Byte i keeps the low 8 bits of i*7 + i/256. The i/256 term shifts each 256-byte block, so
    // byte 1 is 7 but byte 257 is 8, and the pattern does not repeat every 256 bytes.
    std::string pattern(n, '\0');
    for (size_t i = 0; i < n; i++)
        pattern[i] = char(i * 7 + i / 256);
    return pattern;
}

} // namespace

TEST_F(TransferTest, ReadReturnsWhatIsQueuedAtOnceAndTellsTheLinksTheQueueIsEmpty)
{
    TComLink link;
    std::vector<bool> rx;
    // Records the flag of each OnRx call, in order.
    link.OnRx = [&](TObject *, bool on) { rx.push_back(on); };
    port.RegisterLink(&link);
    send("abc");
    // Waiting until all three bytes are queued lets the Read below take them without waiting.
    ASSERT_TRUE(drain_until([&] { return port.InputCount() == 3; }));
    char buf[10];
    auto t0 = std::chrono::steady_clock::now();
    // Read gives what is queued, 3 of the 10 asked for, within 100 ms instead of waiting for the
    // rest.
    EXPECT_EQ(port.Read(buf, 10), 3);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    EXPECT_EQ(std::string(buf, 3), "abc");
    // Exactly one OnRx call, with false, once the read has emptied the queue.
    EXPECT_EQ(rx, std::vector<bool>{false});
    EXPECT_EQ(port.Read(buf, 10), 0);   // nothing queued: returns at once
    port.UnRegisterLink(&link);
}

TEST_F(TransferTest, ReadTimeOutsWaitForBytesAsConfigured)
{
    // With an interval of 0 and a total constant of 150 ms, a read with nothing coming waits those
    // 150 ms and returns 0. The 140 and 1000 ms bounds leave room for timer slack.
    port.Timeouts().SetReadInterval(0);
    port.Timeouts().SetReadTotalC(150);
    char buf[8];
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(port.Read(buf, 8), 0);   // the total time-out ends it, not as a failure
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(140));
    EXPECT_LT(took, std::chrono::milliseconds(1000));

    // The eight bytes arrive about 30 ms in, within the kEventMs total, so the read returns all of
    // them.
    std::thread late([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        send("12345678");
    });
    port.Timeouts().SetReadTotalC(kEventMs);
    EXPECT_EQ(port.Read(buf, 8), 8);   // all bytes came before the time-out
    late.join();
}

TEST_F(TransferTest, StringFormsHandleEmptyRequests)
{
    std::string s = "old";
    EXPECT_EQ(port.ReadStr(s, 0), 0);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(port.WriteStr(""), 0);
    EXPECT_EQ(port.OutputCount(), 0);
    EXPECT_EQ(port.WriteStr("NMEA"), 4);
    EXPECT_EQ(receive(4), "NMEA");
    send("$GP");
    ASSERT_TRUE(drain_until([&] { return port.InputCount() == 3; }));
    EXPECT_EQ(port.ReadStr(s, 10), 3);
    EXPECT_EQ(s, "$GP");
}

TEST_F(TransferTest, AsynchronousWriteSendsItsOwnCopyWhileTheCallerReusesItsBuffer)
{
    // More than the terminal queues, so the write is still going when the caller moves on.
    const std::string pattern = pattern_of(256 * 1024);
    std::string caller = pattern;
    PAsync a = nullptr;
    port.InitAsync(a);
    // 256 KiB is more than the pseudo-terminal queues, so WriteAsync returns 0 and the write stays
    // pending.
    int32_t at_once = port.WriteAsync(caller.data(), int32_t(caller.size()), a);
    EXPECT_EQ(at_once, 0) << "the whole write fit at once; the test proves nothing";
    EXPECT_FALSE(port.IsAsyncCompleted(a));
    // The bytes received must still equal the pattern after this, so the port must be sending from
    // its own copy.
    std::fill(caller.begin(), caller.end(), 'X');   // the caller's buffer is reused
    std::string got;
    // The reader drains the far end for up to 10 s; without it the pending write could not finish.
    std::thread reader([&] { got = receive(pattern.size(), 10000); });
    EXPECT_EQ(port.WaitForAsync(a), int32_t(pattern.size()));
    reader.join();
    // DoneAsync releases the record and sets the pointer back to nullptr.
    port.DoneAsync(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_TRUE(got == pattern) << "received " << got.size() << " bytes that differ from what was written";
}

TEST_F(TransferTest, WriteThatCannotDrainEndsAtItsTimeOutWithThePartCount)
{
    TComLink link;
    int32_t told = 0;
    link.OnTxBuf = [&](TObject *, const void *, int32_t n) { told += n; };
    port.RegisterLink(&link);
    // A multiplier of 0 and a constant of 200 ms make the time-out 200 ms whatever the size.
    // Nobody reads, so 512 KiB cannot all go out, and Write returns the part that was taken.
    port.Timeouts().SetWriteTotalM(0);
    port.Timeouts().SetWriteTotalC(200);
    std::string big(512 * 1024, 'w');
    auto t0 = std::chrono::steady_clock::now();
    int32_t n = port.Write(big.data(), int32_t(big.size()));
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GT(n, 0);
    EXPECT_LT(n, int32_t(big.size()));
    // The sizes the links received through OnTxBuf must add up to exactly that part.
    EXPECT_EQ(told, n) << "the links were told of bytes that never went out";
    EXPECT_GE(took, std::chrono::milliseconds(190));
    EXPECT_LT(took, std::chrono::seconds(2));
    port.UnRegisterLink(&link);
}

TEST_F(TransferTest, TransferEndedByAHangUpFailsAlsoAfterSomeBytesAndTheLinksHearOnlyOfWhatWentOut)
{
    TComLink link;
    std::string told;
    int tx_buf_calls = 0;
    link.OnTxBuf = [&](TObject *, const void *buf, int32_t n) {
        tx_buf_calls++;
        told.append(static_cast<const char *>(buf), size_t(n));
    };
    port.RegisterLink(&link);

    // A write the far end never reads: the terminal takes a part, then the far end hangs up.
    const std::string data = pattern_of(200 * 1024);
    PAsync write = nullptr;
    port.InitAsync(write);
    EXPECT_EQ(port.WriteAsync(data.data(), int32_t(data.size()), write), 0) << "the whole write fit at once";
    // The far end hangs up while the write is still pending, after part of it has gone out.
    close_far_end();
    EXPECT_EQ(code_of([&] { port.IsAsyncCompleted(write); }), 6) << "a failed write looks complete";
    int os_error = 0;
    // Waiting must raise code 2 with the OS error EIO, even though some bytes went out.
    EXPECT_EQ(code_of([&] { port.WaitForAsync(write); }, &os_error), 2);
    EXPECT_EQ(os_error, EIO);
    port.DoneAsync(write);
    // The links get one OnTxBuf call holding a strict prefix of the data: what went out, not the
    // whole copy.
    EXPECT_EQ(tx_buf_calls, 1);
    EXPECT_GT(told.size(), 0u);
    EXPECT_LT(told.size(), data.size()) << "the links were handed the whole copy";
    EXPECT_TRUE(told == data.substr(0, told.size())) << "the links were told of other bytes than went out";
    port.UnRegisterLink(&link);
}

TEST_F(TransferTest, ReadEndedByAHangUpFailsAlsoAfterSomeBytes)
{
    port.Timeouts().SetReadInterval(0);
    port.Timeouts().SetReadTotalC(5000);
    send("abc");
    ASSERT_TRUE(drain_until([&] { return port.InputCount() == 3; }));
    PAsync read = nullptr;
    port.InitAsync(read);
    char buf[8];
    // Three of the eight bytes are queued and the 5 s total has not run out, so the read stays
    // pending until the hang-up fails it with code 3 and EIO.
    EXPECT_EQ(port.ReadAsync(buf, 8, read), 0) << "the read waits for the five bytes still to come";
    close_far_end();
    int os_error = 0;
    EXPECT_EQ(code_of([&] { port.WaitForAsync(read); }, &os_error), 3);
    EXPECT_EQ(os_error, EIO);
    port.DoneAsync(read);
}

TEST_F(TransferTest, AsyncOperationsWithoutARecordRaiseCodeFour)
{
    // Each of the four calls given a null record must raise code 4 with OS error -1.
    PAsync none = nullptr;
    char c;
    for (auto op : std::vector<std::function<void()>>{
             [&] { port.WaitForAsync(none); },
             [&] { port.WriteAsync("x", 1, none); },
             [&] { port.ReadAsync(&c, 1, none); },
             [&] { port.IsAsyncCompleted(none); },
         }) {
        try {
            op();
            ADD_FAILURE() << "no exception";
        } catch (const EComPort &e) {
            EXPECT_EQ(e.ErrorCode(), 4);
            EXPECT_STREQ(e.what(), "Invalid Async parameter");
            EXPECT_EQ(e.OSErrorCode(), -1);
        }
    }
}

TEST_F(TransferTest, AbortEndsAPendingReadAsAFailure)
{
    port.Timeouts().SetReadInterval(0);
    port.Timeouts().SetReadTotalC(5000);
    PAsync a = nullptr;
    port.InitAsync(a);
    char buf[4];
    EXPECT_EQ(port.ReadAsync(buf, 4, a), 0);
    // The abort ends the pending read, which then fails with code 3 and ECANCELED instead of
    // completing.
    port.AbortAllAsync();
    int os_error = 0;
    EXPECT_EQ(code_of([&] { port.WaitForAsync(a); }, &os_error), 3) << "an aborted read completed";
    EXPECT_EQ(os_error, ECANCELED);
    port.DoneAsync(a);
}

TEST_F(TransferTest, PurgeAndCountsFollowTheQueues)
{
    send("queued");
    ASSERT_TRUE(drain_until([&] { return port.InputCount() == 6; }));
    // Purging only the input empties its queue and leaves no errors or state flags behind.
    port.ClearBuffer(true, false);
    EXPECT_EQ(port.InputCount(), 0);
    EXPECT_TRUE(port.LastErrors().Empty());
    EXPECT_EQ(port.StateFlags(), 0);
}

TEST_F(TransferTest, AbortKeepsTheQueuedInputAndCloseWithoutAnEventThreadEmptiesIt)
{
    send("queued");
    ASSERT_TRUE(drain_until([&] { return port.InputCount() == 6; }));
    // The abort ends operations but leaves the six queued bytes in place.
    port.AbortAllAsync();
    EXPECT_EQ(port.InputCount(), 6);
    port.Close();
    int input = -1;
    // After Close the fixture's slave_ end reports no bytes queued.
    ASSERT_EQ(ioctl(slave_, TIOCINQ, &input), 0);
    EXPECT_EQ(input, 0);
    // On the closed port AbortAllAsync raises code 5.
    EXPECT_EQ(code_of([&] { port.AbortAllAsync(); }), 5) << "on the closed port";
}

TEST_F(TransferTest, ModemLinesOfAPseudoTerminalReadOffAndLineCallsAreAccepted)
{
    // A pseudo-terminal reports no modem lines, and setting them, a break or XON/XOFF must not
    // raise.
    EXPECT_TRUE(port.Signals().Empty());
    EXPECT_NO_THROW(port.SetDTR(true));
    EXPECT_NO_THROW(port.SetRTS(true));
    EXPECT_NO_THROW(port.SetBreak(true));
    EXPECT_NO_THROW(port.SetBreak(false));
    EXPECT_NO_THROW(port.SetXonXoff(false));
    EXPECT_NO_THROW(port.SetXonXoff(true));
    // The byte from TransmitChar must reach the far end.
    port.TransmitChar('!');
    EXPECT_EQ(receive(1), "!");
}

TEST_F(TransferTest, LineControlOnAClosedPortRaisesWithTheOsError)
{
    port.Close();
    struct Case {
        const char *what;
        std::function<void()> call;
        int code;
    };
    // Each call on the closed port raises its own code, with the OS error EBADF.
    const Case cases[] = {
        {"SetDTR", [&] { port.SetDTR(false); }, 12},
        {"SetBreak", [&] { port.SetBreak(true); }, 12},
        {"InputCount", [&] { port.InputCount(); }, 10},
        {"Signals", [&] { port.Signals(); }, 11},
        {"ClearBuffer", [&] { port.ClearBuffer(true, true); }, 5},
        {"Write", [&] { port.Write("x", 1); }, 2},
        {"Read", [&] { char c; port.Read(&c, 1); }, 3},
    };
    for (const auto &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << " did not raise";
        } catch (const EComPort &e) {
            EXPECT_EQ(e.ErrorCode(), c.code) << c.what;
            EXPECT_EQ(e.OSErrorCode(), EBADF) << c.what;
        }
    }
}
