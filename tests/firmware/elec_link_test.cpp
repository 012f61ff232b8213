/*
 * Exercises the electrical-system link by capturing every byte the firmware sends and comparing it
 * with frames built in this file. The ElecLink fixture points the HAL's serial byte hook at
 * record_byte and resets settings and the circuit table before each test. Afterwards it restores
 * the hook and clears the link, fault, popup and page state, so later tests find no unit. Each
 * test sets the globals the code reads, such as the selection, key event, receive buffers or fault
 * words, and then calls one entry point, such as scr_main_display, pop_wigwag or a ser_elec_
 * function.
 */
#include <cstring>
#include <vector>

#include "display/elec_page.h"
#include "display/main_display.h"
#include "display/popups.h"
#include "display/screen.h"
#include "menus/menu_framework.h"
#include "tests/firmware/frame_fixture.h"
#include "unitdata/elec_link.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"

namespace {

// Collects, in order, every byte sent while the fixture's hook is installed; tests clear it before
// each action they check.
std::vector<uint8_t> s_sent;
void record_byte(uint8_t b) { s_sent.push_back(b); }

class ElecLink : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The whole hook set is copied so TearDown can put back whatever serial sender was
        // installed before this test.
        saved_ = g_hal_host;
        g_hal_host.serial_send_byte = record_byte;
        s_sent.clear();
        cfg_set_defaults();
        ser_elec_init_circuits();
        g_elec_selected = 0;
        g_key_event = KEY_NONE;
    }
    void TearDown() override
    {
        g_hal_host = saved_;
        // SetUp never touches the link and fault words, so they are cleared here; a leftover
        // running unit would let later key presses send frames.
        g_elec_link_ok = g_elec_unit_status = g_elec_fault_a = g_elec_fault_b = g_elec_error_code = 0;
        g_popup_timeout = 0;
        g_main_page_index = 0;
        ser_elec_init_circuits();
        cfg_set_defaults();
    }
    HalHost saved_{};

    // Both conditions are needed: the soft-key test shows that clearing either one alone stops
    // every command.
    static void unit_running()
    {
        g_elec_link_ok = 1;
        g_elec_unit_status = 'U';
    }
};

// A frame from its command, sub-command and payload, with the check byte worked out here.
std::vector<uint8_t> frame(uint8_t command, uint8_t sub, std::vector<uint8_t> payload)
{
    std::vector<uint8_t> f = {0xE7, 0x7E, command, sub, 0x00, 0x01, 0x00, uint8_t(payload.size())};
    // Of the header only the command, sub-command, the 0x01 byte and the length enter the XOR. For
    // command 20, sub 0, payload {5}: 0x99^0x14 = 0x8D, ^0x01 = 0x8C, ^0x01 = 0x8D, ^0x05 = 0x88,
    // inverted 0x77, the literal check byte of the first command case.
    uint8_t check = uint8_t(0x99 ^ command ^ sub ^ 0x01 ^ payload.size());
    for (uint8_t b : payload) {
        f.push_back(b);
        check ^= b;
    }
    f.push_back(uint8_t(~check));
    return f;
}

TEST_F(ElecLink, PowerOnListsStarterEfisAndFieldPriAndRatesTheTrims)
{
    // At power-on there are 31 circuits. Only 1 to 3 are in use, and only 29 and 30 carry a
    // breaker rating of 2. None is on or resettable.
    EXPECT_EQ(g_elec_circuit_count, 31);
    for (int i = 0; i < ELEC_CIRCUITS; i++) {
        EXPECT_STREQ(g_elec_circuits[i].name, ELEC_BUILTIN_NAMES[i]);
        EXPECT_EQ(g_elec_circuits[i].in_use, i >= 1 && i <= 3) << i;
        EXPECT_EQ(g_elec_circuits[i].cb_rating, i >= 29 ? 2 : 0) << i;
        EXPECT_EQ(g_elec_circuits[i].on, 0);
        EXPECT_EQ(g_elec_circuits[i].resettable, 0);
    }
    EXPECT_STREQ(g_elec_circuits[16].name, "5A-13");
    EXPECT_STREQ(g_elec_circuits[30].name, "Pitch Trim");
}

TEST_F(ElecLink, CommandsGoOutAsFramesByteForByte)
{
    // The first case is spelled out byte by byte, so frame() itself is checked against a known
    // frame and not only against the code it mirrors.
    struct Case { void (*send)(); std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {[] { ser_elec_cmd_20_0(5); }, {0xE7, 0x7E, 0x14, 0x00, 0x00, 0x01, 0x00, 0x01, 0x05, 0x77}},
        {[] { ser_elec_cmd_19_0(7, 1); }, frame(19, 0, {7, 1})},
        {[] { ser_elec_cmd_19_1(0, 1, 1); }, frame(19, 1, {0, 1, 1})},
        {[] { ser_elec_cmd_19_2(1, 0); }, frame(19, 2, {1, 0})},
        {[] { ser_elec_cmd_19_3(1); }, frame(19, 3, {1})},
        {[] { ser_elec_cmd_20_0(30); }, frame(20, 0, {30})},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        s_sent.clear();
        cases[i].send();
        EXPECT_EQ(s_sent, cases[i].bytes) << "case " << i;
    }
}

TEST_F(ElecLink, FrameNeverOutgrowsItsBuffer)
{
    g_elec_tx_command = 19;
    g_elec_tx_sub = 0;
    std::memset(g_elec_tx_payload, 0, sizeof g_elec_tx_payload);
    // Asking for 200 payload bytes must clamp the length byte to ELEC_MAX_PAYLOAD and put the
    // returned check in the frame's last slot. With sub 0 and a zeroed payload, the check reduces
    // to the header terms.
    uint8_t check = ser_elec_build_frame(200);
    EXPECT_EQ(g_elec_tx_frame[7], ELEC_MAX_PAYLOAD);
    EXPECT_EQ(g_elec_tx_frame[ELEC_FRAME_SIZE - 1], check);
    EXPECT_EQ(check, uint8_t(~(0x99 ^ 19 ^ 0x01 ^ ELEC_MAX_PAYLOAD)));
}

TEST_F(ElecLink, RepliesUnpackHighByteFirstAndTheThirtySecondBitIsNoCircuit)
{
    // Bus values take two bytes each, high byte first: {0x01, 0x02} reads 0x0102 and {0x00, 0x8A}
    // reads 138.
    const uint8_t bus[6] = {0x01, 0x02, 0x00, 0x8A, 0xFF, 0xFF};
    std::memcpy(g_elec_rx_bus, bus, sizeof bus);
    ser_elec_rx_bus_values();
    EXPECT_EQ(g_elec_bus_values[0], 0x0102);
    EXPECT_EQ(g_elec_bus_values[1], 138);
    EXPECT_EQ(g_elec_bus_values[2], 0xFFFF);

    // Circuit bits run low bit first, eight circuits a byte. 0x05 turns on circuits 0 and 2, and
    // 0x80 in the third byte turns on 23. 0xFF turns on 24 to 30 plus a 32nd bit with no circuit.
    const uint8_t bits[4] = {0x05, 0x00, 0x80, 0xFF};
    std::memcpy(g_elec_rx_circuit_bits, bits, sizeof bits);
    std::memset(g_elec_rx_currents, 0, sizeof g_elec_rx_currents);
    // Currents take two signed bytes a circuit, high first. 0x01 0x2C gives circuit 0 a reading of
    // 300, and 0xFF 0xFE at bytes 60 and 61 give circuit 30 a reading of -2.
    g_elec_rx_currents[0] = 0x01;
    g_elec_rx_currents[1] = 0x2C;
    g_elec_rx_currents[60] = 0xFF;
    g_elec_rx_currents[61] = 0xFE;
    ser_elec_rx_circuit_states();
    for (int i = 0; i < ELEC_CIRCUITS; i++) {
        bool on = i == 0 || i == 2 || i == 23 || i >= 24;
        EXPECT_EQ(g_elec_circuits[i].on, on) << "circuit " << i;
    }
    EXPECT_EQ(int(g_elec_circuits[0].current), 300);
    EXPECT_EQ(int(g_elec_circuits[30].current), -2);
    EXPECT_STREQ(g_elec_circuits[30].name, "Pitch Trim") << "the spare bit touches nothing past the table";
    // TearDown does not clear the global receive buffers, so they are zeroed here for later tests.
    std::memset(g_elec_rx_circuit_bits, 0, sizeof g_elec_rx_circuit_bits);
    std::memset(g_elec_rx_bus, 0, sizeof g_elec_rx_bus);
}

TEST_F(ElecLink, StatusLineShowsTheFirstFaultInItsOrder)
{
    // Until the unit status is 'U' the text stays INITIALIZING, even with a fault bit set.
    EXPECT_STREQ(scr_elec_status_text(), "INITIALIZING");
    g_elec_fault_a = 0x08;
    EXPECT_STREQ(scr_elec_status_text(), "INITIALIZING") << "faults count only from a running unit";
    g_elec_unit_status = 'U';
    struct Case { uint8_t a, b, c; const char *text; };
    // Most rows set the bit under test together with lower-ranked bits, so a match proves its
    // rank: fault A 0x0E (0x08, 0x04, 0x02) must read FLAP FAIL. Fault B of 0xFF beside each fault
    // A row shows that fault A outranks fault B. With fault B bit 0x08 set, the error code picks
    // the text.
    const Case cases[] = {
        {0x00, 0x00, 0, "CONNECTED"},
        {0x40, 0x00, 0, "CONNECTED"},   // wig-wag off is no fault
        {0x0E, 0xFF, 0, "FLAP FAIL"},
        {0x06, 0xFF, 0, "PITCH FAIL"},
        {0x02, 0xFF, 0, "ROLL FAIL"},
        {0x00, 0xC0, 0, "CURRENT >48A"},
        {0x00, 0x40, 0, "CURRENT >60A"},
        {0x00, 0x28, 0, "STARTER VOLT DIFF"},
        {0x00, 0x0F, 0, "EEPROM ERROR"},
        {0x00, 0x08, 5, "WIGWAG CONFIG"},
        {0x00, 0x08, 6, "XBUS ERROR"},
        {0x00, 0x08, 7, "?"},   // an error code the unit does not know
        {0x00, 0x07, 0, "BUS VOLT MAX DIFF"},
        {0x00, 0x03, 0, "XBUS COMM FAIL"},
        {0x00, 0x01, 0, "EXT. DATA MISSING"},
    };
    for (const auto &c : cases) {
        g_elec_fault_a = c.a;
        g_elec_fault_b = c.b;
        g_elec_error_code = c.c;
        EXPECT_STREQ(scr_elec_status_text(), c.text) << int(c.a) << " " << int(c.b) << " " << int(c.c);
    }
}

TEST_F(ElecLink, SoftKeysSwitchFlapsTrimsAndCircuitsOnlyWhileTheUnitRuns)
{
    // The soft keys act on the selected circuit on page 6 with the electrical system enabled.
    g_main_page_index = 6;
    g_settings.elec_system = 1;
    unit_running();
    struct Case { uint8_t circuit; uint8_t resettable; uint8_t key; std::vector<uint8_t> bytes; };
    // SOFT2 and SOFT3 send opposite on/off bytes, and circuit 0 uses the reverse pair from the
    // others. Circuits 29 and 30 go out as sub-command 1 with a leading 1 or 0, circuit 0 as
    // sub-command 2, and the rest as sub-command 0 with their index. SOFT4 resets only a
    // resettable circuit, and circuit 1 never sends.
    const Case cases[] = {
        {0, 0, KEY_SOFT2, frame(19, 2, {1, 0})},
        {0, 0, KEY_SOFT3, frame(19, 2, {1, 1})},
        {29, 0, KEY_SOFT2, frame(19, 1, {1, 1, 1})},
        {29, 0, KEY_SOFT3, frame(19, 1, {1, 1, 0})},
        {30, 0, KEY_SOFT2, frame(19, 1, {0, 1, 1})},
        {30, 0, KEY_SOFT3, frame(19, 1, {0, 1, 0})},
        {12, 0, KEY_SOFT2, frame(19, 0, {12, 1})},
        {12, 0, KEY_SOFT3, frame(19, 0, {12, 0})},
        {12, 0, KEY_SOFT4, {}},   // not a breaker
        {12, 1, KEY_SOFT4, frame(20, 0, {12})},
        {0, 1, KEY_SOFT4, frame(20, 0, {0})},
        {12, 1, KEY_SOFT2, {}},   // a breaker is only reset
        {1, 0, KEY_SOFT2, {}},    // the starter is never switched from here
        {1, 1, KEY_SOFT4, {}},
    };
    for (const auto &c : cases) {
        s_sent.clear();
        g_elec_selected = c.circuit;
        g_elec_circuits[c.circuit].resettable = c.resettable;
        g_key_event = c.key;
        scr_main_display();
        // Sent or not, the key is consumed and the page stays at 6.
        EXPECT_EQ(g_key_event, KEY_NONE);
        EXPECT_EQ(s_sent, c.bytes) << "circuit " << int(c.circuit) << " key " << int(c.key);
        // Put back so the next case starts from the power-on table.
        g_elec_circuits[c.circuit].resettable = 0;
        EXPECT_EQ(g_main_page_index, 6);
    }

    g_elec_selected = 12;
    // Each pass restores a running unit and then drops one of its two conditions; either drop
    // alone must block the command.
    for (auto down : {&g_elec_link_ok, &g_elec_unit_status}) {
        unit_running();
        *down = 0;
        s_sent.clear();
        g_key_event = KEY_SOFT2;
        scr_main_display();
        EXPECT_TRUE(s_sent.empty());
    }
}

TEST_F(ElecLink, RotarySelectsOnlyListedCircuitsAndStaysPutWithNone)
{
    g_main_page_index = 6;
    struct Case { uint8_t from; uint8_t key; uint8_t to; };
    // After SetUp only circuits 1 to 3 are in use. So PLUS from 3 wraps to 1, and MINUS from 1, or
    // from the unlisted 0, goes to 3.
    const Case cases[] = {
        {0, KEY_PLUS, 1}, {1, KEY_PLUS, 2}, {3, KEY_PLUS, 1}, {1, KEY_MINUS, 3}, {0, KEY_MINUS, 3},
        {200, KEY_PLUS, 1},   // a selection from outside the table starts again at the top
    };
    for (const auto &c : cases) {
        g_elec_selected = c.from;
        g_key_event = c.key;
        scr_main_display();
        EXPECT_EQ(g_elec_selected, c.to) << int(c.from) << " key " << int(c.key);
    }
    // With no circuit in use there is nowhere to move, and the selection must stay at 5.
    for (auto &circuit : g_elec_circuits)
        circuit.in_use = 0;
    g_elec_selected = 5;
    for (uint8_t key : {KEY_PLUS, KEY_MINUS}) {
        g_key_event = key;
        scr_main_display();
        EXPECT_EQ(g_elec_selected, 5);
    }
}

TEST_F(ElecLink, WigWagChoiceGoesToTheUnitOnlyWhenItRuns)
{
    // With no unit running, pushing the knob still closes the popup (timeout 0) but sends no
    // frame.
    g_popup_timeout = 10;
    g_menu_pos = 1;
    g_key_event = KEY_PUSH;
    pop_wigwag();
    EXPECT_TRUE(s_sent.empty());
    EXPECT_EQ(g_popup_timeout, 0);

    unit_running();
    for (uint8_t mode : {0, 1}) {
        s_sent.clear();
        g_popup_timeout = 10;
        // The menu position is the chosen mode. It goes out as the single payload byte of command
        // 19, sub-command 3.
        g_menu_pos = mode;
        g_key_event = KEY_PUSH;
        pop_wigwag();
        EXPECT_EQ(s_sent, frame(19, 3, {mode})) << "mode " << int(mode);
    }
}

TEST_F(ElecLink, PageStaysBlankWithoutTheElectricalSystem)
{
    // SetUp's default settings are used unchanged here, whereas the soft-key test sets elec_system
    // to 1 first.
    std::memset(g_frame_buffer, 7, GFX_PIXELS);
    scr_elec_page();
    EXPECT_TRUE(lit().empty());
}

TEST_F(ElecLink, ListArrowIsNineWideAndTenHigh)
{
    ins_arrow_icon(100, 100, 252);
    auto pixels = lit();
    // The arrow's rows are 2, 4, 6, 8, 9, 9, 8, 6, 4 and 2 pixels wide, 58 pixels in all, over ten
    // rows from y 100.
    EXPECT_EQ(pixels.size(), 2u + 4 + 6 + 8 + 9 + 9 + 8 + 6 + 4 + 2);
    // Row 104 is 9 wide from x 100, so x 108 is lit; row 103 is 8 wide, so x 108 is not. Row 109
    // is the last lit row.
    EXPECT_EQ(at(108, 104), 252);
    EXPECT_EQ(at(108, 103), 0);
    EXPECT_EQ(at(100, 109), 252);
    EXPECT_EQ(at(100, 110), 0);
}

} // namespace
