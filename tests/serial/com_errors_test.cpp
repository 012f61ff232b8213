/*
 * Checks the port error type and the text forms of the port settings. An error's message carries
 * the OS error in parentheses only when one is given. Codes without a message give an empty
 * string. Every value of each setting enumeration survives a trip to text and back, and texts that
 * match nothing fall back to a fixed default per setting.
 */
#include <gtest/gtest.h>

#include "serial/com_errors.h"

TEST(ComErrors, MessageCarriesTheOsErrorOnlyWhenThereIsOne)
{
    // Two-argument form: the second value is kept as the OS error, returned by OSErrorCode and
    // appended to the message.
    EComPort open_failed(CE_OPEN_FAILED, 2);
    EXPECT_STREQ(open_failed.what(), "Unable to open com port (win error code: 2)");
    EXPECT_EQ(open_failed.ErrorCode(), 1);
    EXPECT_EQ(open_failed.OSErrorCode(), 2);

    // One-argument form: with no OS error the message is the bare text and OSErrorCode reports -1.
    EComPort connected(CE_CONN_CHANGE_PROP);
    EXPECT_STREQ(connected.what(), "Cannot set property while connected");
    EXPECT_EQ(connected.OSErrorCode(), -1);
    EXPECT_EQ(connected.ErrorCode(), 14);

    EXPECT_EQ(ComErrorMessage(4), "Invalid Async parameter");
    EXPECT_EQ(ComErrorMessage(23), "Registry error");
    // Both neighbours of the range checked here, 0 and 24, give an empty string rather than
    // throwing.
    EXPECT_EQ(ComErrorMessage(0), "");
    EXPECT_EQ(ComErrorMessage(24), "");
}

TEST(ComErrors, SettingTextsRoundTripForEveryValue)
{
    // Each loop casts every integer between an enumeration's first and last named value, so these
    // values must be contiguous, and each must convert to text and back unchanged.
    for (int i = brCustom; i <= br256000; i++)
        EXPECT_EQ(StrToBaudRate(BaudRateToStr(TBaudRate(i))), TBaudRate(i));
    for (int i = sbOneStopBit; i <= sbTwoStopBits; i++)
        EXPECT_EQ(StrToStopBits(StopBitsToStr(TStopBits(i))), TStopBits(i));
    for (int i = dbFive; i <= dbEight; i++)
        EXPECT_EQ(StrToDataBits(DataBitsToStr(TDataBits(i))), TDataBits(i));
    for (int i = prNone; i <= prSpace; i++)
        EXPECT_EQ(StrToParity(ParityToStr(TParityBits(i))), TParityBits(i));
    for (int i = fcHardware; i <= fcCustom; i++)
        EXPECT_EQ(StrToFlowControl(FlowControlToStr(TFlowControl(i))), TFlowControl(i));
    for (int i = dtrDisable; i <= dtrHandshake; i++)
        EXPECT_EQ(StrToDTR(DTRToStr(TDTRFlowControl(i))), TDTRFlowControl(i));
    for (int i = rtsDisable; i <= rtsToggle; i++)
        EXPECT_EQ(StrToRTS(RTSToStr(TRTSFlowControl(i))), TRTSFlowControl(i));
}

TEST(ComErrors, TextsAreReadIgnoringCaseAndUnknownTextsGiveTheDefaults)
{
    EXPECT_EQ(StrToBaudRate("115200"), br115200);
    EXPECT_EQ(StrToBaudRate("custom"), brCustom);
    // A number that is no known rate falls back to br9600, not to brCustom, which needs the word
    // itself.
    EXPECT_EQ(StrToBaudRate("115201"), br9600);
    EXPECT_EQ(StrToStopBits("1.5"), sbOne5StopBits);
    EXPECT_EQ(StrToStopBits("3"), sbOneStopBit);
    EXPECT_EQ(StrToDataBits("9"), dbEight);
    EXPECT_EQ(StrToParity("MARK"), prMark);
    EXPECT_EQ(StrToParity("sticky"), prNone);
    EXPECT_EQ(StrToFlowControl("software"), fcSoftware);
    // An unknown flow-control text gives fcCustom, unlike the other settings, whose defaults are
    // their first values here.
    EXPECT_EQ(StrToFlowControl("RTS only"), fcCustom);
    EXPECT_EQ(StrToDTR("?"), dtrDisable);
    EXPECT_EQ(StrToRTS("toggle"), rtsToggle);
    EXPECT_EQ(BaudRateToStr(br19200), "19200");
    EXPECT_EQ(ParityToStr(prSpace), "Space");
}
