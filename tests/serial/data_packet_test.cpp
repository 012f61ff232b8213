// The data-packet framer: split, joined, overlong and garbage input, and a framer following a
// real port.
#include <memory>

#include "pty_fixture.h"
#include "serial/com_data_packet.h"

namespace {

// Records packets as "P:text" and discards as "D:text".
struct Recorder {
    // Packets and discards share one log in firing order, so a test compares the whole sequence at
    // once.
    std::vector<std::string> log;
    void attach(TComDataPacket &f)
    {
        f.OnPacket = [this](TObject *, const std::string &s) { log.push_back("P:" + s); };
        f.OnDiscard = [this](TObject *, const std::string &s) { log.push_back("D:" + s); };
    }
};

using Log = std::vector<std::string>;

} // namespace

TEST(DataPacket, CutsReceivedTextIntoPackets)
{
    struct Case {
        const char *what;
        std::string start, stop;
        int32_t size, max_buffer;
        bool include, case_insensitive;
        std::vector<std::string> chunks;
        Log expected;
    };
    // Traces: with case-sensitive "ab", the packet search starts at the lowercase "ab" at index 7,
    // so "xxAB12\r" is discarded. With a limit of 8, "abcde" plus "fgh" reaches 8 and goes as one
    // discard, while "ij" stays buffered. The 11 characters of "[abcdefghij" go whole, not cut at
    // 8. With size 3 and stop ";", "a;" ends at the stop first, then "bcde" yields "bcd" and keeps
    // "e".
    const Case cases[] = {
        {"start and stop strings, split over two receptions", "[", "]", 0, 1024, false, false,
         {"xx[AB][C", "D]"}, {"D:xx", "P:AB", "P:CD"}},
        {"strings kept", "[", "]", 0, 1024, true, false, {"xx[AB][C", "D]"}, {"D:xx", "P:[AB]", "P:[CD]"}},
        {"fixed size", "", "", 4, 1024, false, false, {"ABCDEFGH"}, {"P:ABCD", "P:EFGH"}},
        {"fixed size waits for the rest", "", "", 4, 1024, false, false, {"AB", "C", "DE"}, {"P:ABCD"}},
        {"start found ignoring case", "ab", "\r", 0, 1024, false, true, {"xxAB12", "34\r"}, {"D:xx", "P:1234"}},
        {"case matters unless asked", "ab", "\r", 0, 1024, false, false, {"xxAB12\rab3\r"}, {"D:xxAB12\r", "P:3"}},
        {"no stop condition passes every reception whole", "[", "", 0, 1024, false, false, {"ab[c", "de"},
         {"P:ab[c", "P:de"}},
        {"start and stop strings split at every byte", "<<", ">>", 0, 1024, false, false,
         {"x", "<", "<", "A", "B", ">", ">"}, {"D:x", "P:AB"}},
        {"joined packets in one reception", "[", "]", 0, 1024, false, false, {"[a][b][c]"}, {"P:a", "P:b", "P:c"}},
        {"garbage between packets", "[", "]", 0, 1024, false, false, {"[a]zz[b]"}, {"P:a", "D:zz", "P:b"}},
        {"a start that never arrives", "[", "]", 0, 8, false, false, {"abcde", "fgh", "ij"}, {"D:abcdefgh"}},
        {"an overlong packet is discarded whole", "[", "]", 0, 8, false, false, {"[abcdefghij", "]", "[x]"},
         {"D:[abcdefghij", "D:]", "P:x"}},
        {"stop only: everything up to it", "", "\n", 0, 1024, false, false, {"one\ntwo\nthr"}, {"P:one", "P:two"}},
        {"stop searched after the start string", "ab", "b", 0, 1024, false, false, {"abxb"}, {"P:x"}},
        {"stop string not at the end is kept", "", ";", 0, 1024, false, false, {";;"}, {"P:", "P:"}},
        {"size wins once enough has gathered", "", ";", 3, 1024, false, false, {"a;", "bcde"}, {"P:a", "P:bcd"}},
        {"empty receptions change nothing", "[", "]", 0, 1024, false, false, {"", "[a", "", "]"}, {"P:a"}},
    };
    // A fresh framer for each case keeps buffered text from leaking between cases.
    for (const auto &c : cases) {
        TComDataPacket framer;
        Recorder rec;
        rec.attach(framer);
        // Every setting is made before any data, because a later change of framing discards what
        // is buffered.
        framer.SetStartString(c.start);
        framer.SetStopString(c.stop);
        framer.SetSize(c.size);
        framer.SetMaxBufferSize(c.max_buffer);
        framer.SetIncludeStrings(c.include);
        framer.SetCaseInsensitive(c.case_insensitive);
        for (const auto &chunk : c.chunks)
            framer.AddData(chunk);
        EXPECT_EQ(rec.log, c.expected) << c.what;
    }
}

TEST(DataPacket, CustomEventsPlaceStartAndEnd)
{
    TComDataPacket framer;
    Recorder rec;
    rec.attach(framer);
    // A sentence runs from '$' to two characters past '*'.
    framer.OnCustomStart = [](TObject *, const std::string &s, int32_t &pos) { pos = int32_t(s.find('$') + 1); };
    framer.OnCustomStop = [](TObject *, const std::string &s, int32_t &pos) {
        size_t star = s.find('*');
        // pos is the packet's length. 0 means the end has not come yet: "$GPGGA,1*7" has '*' at 8
        // but only 10 characters, so it waits for "F" to reach 11.
        pos = star != std::string::npos && s.size() >= star + 3 ? int32_t(star + 3) : 0;
    };
    framer.AddData("junk$GPGGA,1*7");
    framer.AddData("F\r\n$GPRMC*00");
    // After the first packet, "\r\n" lies before the next '$' and is discarded. "$GPRMC*00" has
    // exactly star + 3 = 9 characters and completes at once.
    EXPECT_EQ(rec.log, (Log{"D:junk", "P:$GPGGA,1*7F", "D:\r\n", "P:$GPRMC*00"}));

    // A handler that points past the buffer takes what there is, and an empty buffer ends nothing.
    TComDataPacket greedy;
    Recorder rec2;
    rec2.attach(greedy);
    // pos 1000 lies beyond the 3 buffered characters, and the packet is cut at what is there.
    greedy.OnCustomStop = [](TObject *, const std::string &, int32_t &pos) { pos = 1000; };
    greedy.AddData("abc");
    EXPECT_EQ(rec2.log, (Log{"P:abc"}));
}

TEST(DataPacket, ChangingTheFramingDiscardsWhatIsBuffered)
{
    TComDataPacket framer;
    Recorder rec;
    rec.attach(framer);
    framer.SetStartString("[");
    framer.SetStopString("]");
    framer.AddData("[half");
    // Setting the same stop string is no change and keeps the buffered half packet.
    framer.SetStopString("]");   // unchanged: nothing
    EXPECT_TRUE(rec.log.empty());
    // A different stop string throws away the buffered text as a discard before any new data
    // arrives.
    framer.SetStopString(">");
    EXPECT_EQ(rec.log, (Log{"D:[half"}));
    framer.AddData("[x>");
    EXPECT_EQ(rec.log, (Log{"D:[half", "P:x"}));

    struct Change {
        const char *what;
        void (*change)(TComDataPacket &);
    };
    const Change changes[] = {
        {"start string", [](TComDataPacket &f) { f.SetStartString("{"); }},
        {"size", [](TComDataPacket &f) { f.SetSize(10); }},
        {"case", [](TComDataPacket &f) { f.SetCaseInsensitive(true); }},
    };
    for (const auto &ch : changes) {
        rec.log.clear();
        framer.AddData("[left");
        // Each of these setters discards the buffered "[left" when the value differs.
        ch.change(framer);
        EXPECT_EQ(rec.log, (Log{"D:[left"})) << ch.what;
    }
}

TEST(DataPacket, APacketThatNeverEndsIsBoundedEvenWithoutABufferSize)
{
    TComDataPacket framer;
    size_t discarded = 0;
    Log packets;
    framer.OnDiscard = [&](TObject *, const std::string &s) { discarded += s.size(); };
    framer.OnPacket = [&](TObject *, const std::string &s) { packets.push_back(s); };
    framer.SetStartString("[");
    framer.SetStopString("]");
    // A maximum of 0 sets no limit of its own, yet the buffer is still bounded by kBufferCeiling.
    framer.SetMaxBufferSize(0);
    framer.AddData("[");
    const std::string chunk(64 * 1024, 'x');
    // sent starts at 1 to count the "[" already added. 64 KiB chunks go in until the ceiling is
    // passed.
    for (size_t sent = 1; sent < TComDataPacket::kBufferCeiling; sent += chunk.size())
        framer.AddData(chunk);
    EXPECT_GE(discarded, TComDataPacket::kBufferCeiling);
    // After the forced discard the framer is back at the start and frames normally.
    framer.AddData("[ok]");
    EXPECT_EQ(packets, (Log{"ok"}));
}

TEST(DataPacket, ABurstOfTinyPacketsIsCutWithoutRunningOutOfStack)
{
    TComDataPacket framer;
    size_t count = 0;
    framer.OnPacket = [&](TObject *, const std::string &s) { count += s.size() == 1; };
    framer.SetSize(1);
    framer.SetMaxBufferSize(0);
    // One AddData must cut 100000 one-byte packets, so cutting cannot nest a call per packet.
    framer.AddData(std::string(100000, 'z'));
    EXPECT_EQ(count, 100000u);
}

using DataPacketPort = PtyTest;

TEST_F(DataPacketPort, FollowsAPortThroughItsLinkUntilThePortGoes)
{
    auto port = std::make_unique<TComPort>();
    port->SetPort(device_);
    TComDataPacket framer;
    Recorder rec;
    rec.attach(framer);
    framer.SetStartString("[");
    framer.SetStopString("]");
    // Attaching registers the framer as a link, which turns off the port's TriggersOnRxChar. The
    // port then reads the bytes itself and hands them to the framer, and OnRxChar never fires.
    framer.SetComPort(port.get());
    EXPECT_FALSE(port->TriggersOnRxChar()) << "the framer reads the bytes itself";
    int rx_char = 0;
    port->OnRxChar = [&](TObject *, int32_t) { rx_char++; };
    port->Open();

    send("xx[AB][C");
    // "[C" stays buffered until "D]" completes it in the next reception.
    ASSERT_TRUE(drain_until([&] { return rec.log.size() >= 2; }));
    send("D]");
    ASSERT_TRUE(drain_until([&] { return rec.log.size() >= 3; }));
    EXPECT_EQ(rec.log, (Log{"D:xx", "P:AB", "P:CD"}));
    EXPECT_EQ(rx_char, 0);

    framer.SetComPort(port.get());   // same port: nothing
    // Destroying the port clears the framer's port pointer, so no link is left pointing at a dead
    // port.
    port.reset();                    // the framer is told and lets go
    EXPECT_EQ(framer.ComPort(), nullptr);

    // Moving between ports unregisters from the old one.
    TComPort a, b;
    framer.SetComPort(&a);
    framer.SetComPort(&b);
    // Moving to b unregistered the framer from a, which gets its trigger back; b keeps it off
    // until SetComPort(nullptr).
    EXPECT_TRUE(a.TriggersOnRxChar());
    EXPECT_FALSE(b.TriggersOnRxChar());
    framer.SetComPort(nullptr);
    EXPECT_TRUE(b.TriggersOnRxChar());
}
