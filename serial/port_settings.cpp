// Settings storage of TCustomComPort: the selected groups of settings to and from an ini file or
// the registry stand-in, keyed by the component's name.
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "serial/ascii_case.h"
#include "serial/ini_store.h"
#include "serial/serial_port.h"

namespace {

using Port = TCustomComPort;

// Stored as "Yes" or "No". Reading accepts only YES in any letter case, so "True" or "1" loads as
// false.
std::string bool_text(bool v) { return v ? "Yes" : "No"; }
bool text_bool(const std::string &s) { return ascii_equal(s, "YES"); }

// Printable characters stand for themselves; the others (and a blank) as "#" and the code.
std::string char_text(char c)
{
    // Goes through unsigned char so bytes above 127 give codes 128 to 255, not negatives. Example:
    // 'A' stays "A", a blank (32) gives "#32", and 127 is written as itself.
    unsigned u = static_cast<unsigned char>(c);
    return u >= 33 && u <= 127 ? std::string(1, c) : "#" + std::to_string(u);
}

// Decimal only. Empty text, trailing characters ("12x") and long long overflow fail; leading
// blanks and a sign are accepted, as strtoll does.
bool parse_int(const std::string &s, long long &v)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    // Cleared first because strtoll only sets errno on failure, so a leftover ERANGE would fail a
    // good number.
    errno = 0;
    v = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// The inverse of char_text. "#" with a number gives that number's low byte, so "#300" gives 44 and
// "#-1" gives 255. A '#' followed by a non-number gives 0. A lone "#" or any other text gives its
// first character, so "AB" loads as 'A'. Empty text gives 0.
char text_char(const std::string &s)
{
    if (s.empty())
        return 0;
    if (s[0] == '#' && s.size() > 1) {
        long long v = 0;
        return parse_int(s.substr(1), v) ? char(uint8_t(uint64_t(v) & 0xFF)) : 0;
    }
    return s[0];
}

// Range-checked, so "3000000000" fails instead of wrapping.
bool parse_int32(const std::string &s, int32_t &v)
{
    long long wide = 0;
    if (!parse_int(s, wide) || wide < INT32_MIN || wide > INT32_MAX)
        return false;
    v = int32_t(wide);
    return true;
}

// Integers are integer values in the registry and decimal text in an ini file; everything else
// is a text.
enum class Form { Text, Integer };

// One storable setting. The same key serves the ini file and the registry, and both directions
// pass through text.
struct Setting {
    TStoredProp group;
    const char *key;
    Form form;
    std::string (*get)(Port &);
    void (*set)(Port &, const std::string &);   // an Integer setting gets checked decimal text
};

// parse_int32 leaves v untouched on failure, so damaged text gives 0. LoadIniFile checks before
// calling; getters of Integer settings use std::to_string, so their text always parses.
int32_t to_int(const std::string &s)
{
    int32_t v = 0;
    parse_int32(s, v);
    return v;
}

// In the order of storing and of the setters' calls on loading.
const Setting kSettings[] = {
    {spBasic, "Port", Form::Text, [](Port &p) { return p.Port(); }, [](Port &p, const std::string &v) { p.SetPort(v); }},
    {spBasic, "BaudRate", Form::Text, [](Port &p) { return BaudRateToStr(p.BaudRate()); },
     [](Port &p, const std::string &v) { p.SetBaudRate(StrToBaudRate(v)); }},
    {spBasic, "CustomBaudRate", Form::Integer, [](Port &p) { return std::to_string(p.CustomBaudRate()); },
     [](Port &p, const std::string &v) { p.SetCustomBaudRate(to_int(v)); }},
    {spBasic, "StopBits", Form::Text, [](Port &p) { return StopBitsToStr(p.StopBits()); },
     [](Port &p, const std::string &v) { p.SetStopBits(StrToStopBits(v)); }},
    {spBasic, "DataBits", Form::Text, [](Port &p) { return DataBitsToStr(p.DataBits()); },
     [](Port &p, const std::string &v) { p.SetDataBits(StrToDataBits(v)); }},
    {spBasic, "Parity", Form::Text, [](Port &p) { return ParityToStr(p.Parity().Bits()); },
     [](Port &p, const std::string &v) { p.Parity().SetBits(StrToParity(v)); }},
    {spBasic, "FlowControl", Form::Text, [](Port &p) { return FlowControlToStr(p.FlowControl().FlowControl()); },
     [](Port &p, const std::string &v) { p.FlowControl().SetFlowControl(StrToFlowControl(v)); }},

    {spOthers, "EventChar", Form::Text, [](Port &p) { return char_text(p.EventChar()); },
     [](Port &p, const std::string &v) { p.SetEventChar(text_char(v)); }},
    {spOthers, "DiscardNull", Form::Text, [](Port &p) { return bool_text(p.DiscardNull()); },
     [](Port &p, const std::string &v) { p.SetDiscardNull(text_bool(v)); }},

    {spParity, "Parity.Check", Form::Text, [](Port &p) { return bool_text(p.Parity().Check()); },
     [](Port &p, const std::string &v) { p.Parity().SetCheck(text_bool(v)); }},
    {spParity, "Parity.Replace", Form::Text, [](Port &p) { return bool_text(p.Parity().Replace()); },
     [](Port &p, const std::string &v) { p.Parity().SetReplace(text_bool(v)); }},
    {spParity, "Parity.ReplaceChar", Form::Text, [](Port &p) { return char_text(p.Parity().ReplaceChar()); },
     [](Port &p, const std::string &v) { p.Parity().SetReplaceChar(text_char(v)); }},

    {spBuffer, "Buffer.OutputSize", Form::Integer, [](Port &p) { return std::to_string(p.Buffer().OutputSize()); },
     [](Port &p, const std::string &v) { p.Buffer().SetOutputSize(to_int(v)); }},
    {spBuffer, "Buffer.InputSize", Form::Integer, [](Port &p) { return std::to_string(p.Buffer().InputSize()); },
     [](Port &p, const std::string &v) { p.Buffer().SetInputSize(to_int(v)); }},

    {spTimeouts, "Timeouts.ReadInterval", Form::Integer,
     [](Port &p) { return std::to_string(p.Timeouts().ReadInterval()); },
     [](Port &p, const std::string &v) { p.Timeouts().SetReadInterval(to_int(v)); }},
    {spTimeouts, "Timeouts.ReadTotalConstant", Form::Integer,
     [](Port &p) { return std::to_string(p.Timeouts().ReadTotalConstant()); },
     [](Port &p, const std::string &v) { p.Timeouts().SetReadTotalC(to_int(v)); }},
    {spTimeouts, "Timeouts.ReadTotalMultiplier", Form::Integer,
     [](Port &p) { return std::to_string(p.Timeouts().ReadTotalMultiplier()); },
     [](Port &p, const std::string &v) { p.Timeouts().SetReadTotalM(to_int(v)); }},
    {spTimeouts, "Timeouts.WriteTotalConstant", Form::Integer,
     [](Port &p) { return std::to_string(p.Timeouts().WriteTotalConstant()); },
     [](Port &p, const std::string &v) { p.Timeouts().SetWriteTotalC(to_int(v)); }},
    {spTimeouts, "Timeouts.WriteTotalMultiplier", Form::Integer,
     [](Port &p) { return std::to_string(p.Timeouts().WriteTotalMultiplier()); },
     [](Port &p, const std::string &v) { p.Timeouts().SetWriteTotalM(to_int(v)); }},

    {spFlowControl, "FlowControl.ControlRTS", Form::Text, [](Port &p) { return RTSToStr(p.FlowControl().ControlRTS()); },
     [](Port &p, const std::string &v) { p.FlowControl().SetControlRTS(StrToRTS(v)); }},
    {spFlowControl, "FlowControl.ControlDTR", Form::Text, [](Port &p) { return DTRToStr(p.FlowControl().ControlDTR()); },
     [](Port &p, const std::string &v) { p.FlowControl().SetControlDTR(StrToDTR(v)); }},
    {spFlowControl, "FlowControl.DSRSensitivity", Form::Text,
     [](Port &p) { return bool_text(p.FlowControl().DSRSensitivity()); },
     [](Port &p, const std::string &v) { p.FlowControl().SetDSRSensitivity(text_bool(v)); }},
    {spFlowControl, "FlowControl.OutCTSFlow", Form::Text, [](Port &p) { return bool_text(p.FlowControl().OutCTSFlow()); },
     [](Port &p, const std::string &v) { p.FlowControl().SetOutCTSFlow(text_bool(v)); }},
    {spFlowControl, "FlowControl.OutDSRFlow", Form::Text, [](Port &p) { return bool_text(p.FlowControl().OutDSRFlow()); },
     [](Port &p, const std::string &v) { p.FlowControl().SetOutDSRFlow(text_bool(v)); }},
    {spFlowControl, "FlowControl.TxContinueOnXoff", Form::Text,
     [](Port &p) { return bool_text(p.FlowControl().TxContinueOnXoff()); },
     [](Port &p, const std::string &v) { p.FlowControl().SetTxContinueOnXoff(text_bool(v)); }},
    {spFlowControl, "FlowControl.XonXoffIn", Form::Text, [](Port &p) { return bool_text(p.FlowControl().XonXoffIn()); },
     [](Port &p, const std::string &v) { p.FlowControl().SetXonXoffIn(text_bool(v)); }},
    {spFlowControl, "FlowControl.XonXoffOut", Form::Text, [](Port &p) { return bool_text(p.FlowControl().XonXoffOut()); },
     [](Port &p, const std::string &v) { p.FlowControl().SetXonXoffOut(text_bool(v)); }},
    {spFlowControl, "FlowControl.XoffChar", Form::Text, [](Port &p) { return char_text(p.FlowControl().XoffChar()); },
     [](Port &p, const std::string &v) { p.FlowControl().SetXoffChar(text_char(v)); }},
    {spFlowControl, "FlowControl.XonChar", Form::Text, [](Port &p) { return char_text(p.FlowControl().XonChar()); },
     [](Port &p, const std::string &v) { p.FlowControl().SetXonChar(text_char(v)); }},
};

// Groups are visited in this order, and settings within a group in table order. A group missing
// from StoredProps is skipped whole.
const TStoredProp kGroupOrder[] = {spBasic, spOthers, spParity, spBuffer, spTimeouts, spFlowControl};

// The custom rate travels only with a custom baud rate.
bool custom_rate_skipped(const Setting &s, Port &p)
{
    // Example: with BaudRate not brCustom, CustomBaudRate is neither written nor read, so an
    // earlier stored value stays in the file unused.
    return std::string(s.key) == "CustomBaudRate" && p.BaudRate() != brCustom;
}

template <typename Fn>
void for_each_selected(Port &p, Fn fn)
{
    // The skip is checked per setting at visit time. On loading, BaudRate comes earlier in the
    // table, so the rate just loaded decides whether CustomBaudRate is read.
    for (TStoredProp g : kGroupOrder)
        if (p.StoredProps().Contains(g))
            for (const Setting &s : kSettings)
                if (s.group == g && !custom_rate_skipped(s, p))
                    fn(s);
}

// A store or load that failed; where the system refused it, with its reason.
struct StorageFailed {
    // 0 when no system reason exists, such as a refused write or a missing value.
    int os_error = 0;
};

// Runs `work`; any failure in it raises `code`, with the system's reason where it gave one.
template <typename Fn>
void storage_step(int32_t code, Fn work)
{
    // Any exception from `work`, an EComPort included, leaves as a new EComPort carrying `code`,
    // so callers see only CE_STORE_FAILED or CE_LOAD_FAILED.
    try {
        work();
    } catch (const StorageFailed &f) {
        if (f.os_error)
            throw EComPort(code, f.os_error);
        throw EComPort(code);
    } catch (...) {
        throw EComPort(code);
    }
}

// "ROOT\path" names the key path\Name below ROOT; without a '\' no key is opened (the writes or
// reads that follow fail). A root file that cannot be read fails at once, with its reason.
void open_registry_key(RegistryStore &reg, const std::string &target, const std::string &name)
{
    // Example: "HKEY_CURRENT_USER\Software\App" with name "Com1" opens "Software\App\Com1" and
    // creates it when missing. A root other than the two matched keeps the store's current root.
    size_t sep = target.find('\\');
    if (sep == std::string::npos)
        return;
    std::string root = target.substr(0, sep);
    if (ascii_equal(root, "HKEY_LOCAL_MACHINE"))
        reg.set_root(RegistryStore::Root::LocalMachine);
    else if (ascii_equal(root, "HKEY_CURRENT_USER"))
        reg.set_root(RegistryStore::Root::CurrentUser);
    std::string path = target.substr(sep + 1);
    if (path.empty() || path.back() != '\\')
        path += '\\';
    if (int err = reg.open_key(path + name, true))
        throw StorageFailed{err};
}

} // namespace

// An ini target is re-read and saved under the file's lock, changing only this port's keys. A
// failed write throws out of the update callback, which leaves the file as it was. A registry
// target's writes reach the root file only at close_key, which a failed write skips.
void TCustomComPort::StoreSettings(TStoreType StoreType, const std::string &StoreTo)
{
    storage_step(CE_STORE_FAILED, [&] {
        if (StoreType == stIniFile) {
            // config_path keeps an absolute StoreTo and places any other path below the
            // configuration folder.
            if (int err = IniFile::update(config_path(StoreTo), [this](IniFile &ini) { StoreIniFile(ini); }))
                throw StorageFailed{err};
        } else {
            RegistryStore reg;
            open_registry_key(reg, StoreTo, Name());
            StoreRegistry(reg);
            if (int err = reg.close_key())
                throw StorageFailed{err};
        }
    });
}

void TCustomComPort::LoadSettings(TStoreType StoreType, const std::string &LoadFrom)
{
    // EndUpdate is reached on every path, failure included, so the BeginUpdate is always matched.
    BeginUpdate();
    try {
        storage_step(CE_LOAD_FAILED, [&] {
            if (StoreType == stIniFile) {
                IniFile ini;
                if (int err = ini.load(config_path(LoadFrom)))
                    throw StorageFailed{err};
                LoadIniFile(ini);
            } else {
                RegistryStore reg;
                open_registry_key(reg, LoadFrom, Name());
                LoadRegistry(reg);
            }
        });
    } catch (...) {
        // What was loaded before the failure stays set and reaches an open device.
        try {
            // Its own failure is swallowed so that the load's EComPort reaches the caller.
            EndUpdate();
        } catch (...) {
        }
        throw;
    }
    try {
        // A failure of the closing EndUpdate becomes CE_LOAD_FAILED, without a system reason.
        EndUpdate();
    } catch (...) {
        throw EComPort(CE_LOAD_FAILED);
    }
}

void TCustomComPort::StoreIniFile(IniFile &Ini)
{
    // Each value goes under the section named by the component's Name(). A write that IniFile
    // refuses (a name it could not read back) stops the whole store.
    for_each_selected(*this, [&](const Setting &s) {
        if (!Ini.write(Name(), s.key, s.get(*this)))
            throw StorageFailed();
    });
}

void TCustomComPort::StoreRegistry(RegistryStore &Reg)
{
    for_each_selected(*this, [&](const Setting &s) {
        std::string v = s.get(*this);
        // Integer settings go in as registry integers and the rest as strings, so LoadRegistry
        // must read each in the same form; a mismatch fails like a missing value.
        bool ok = s.form == Form::Integer ? Reg.write_integer(s.key, to_int(v)) : Reg.write_string(s.key, v);
        if (!ok)
            throw StorageFailed();
    });
}

void TCustomComPort::LoadIniFile(IniFile &Ini)
{
    for_each_selected(*this, [&](const Setting &s) {
        // A missing CustomBaudRate loads 9600 instead of keeping the current custom rate; every
        // other missing key keeps the setting's current value. This only runs when the rate just
        // loaded is brCustom.
        bool custom_rate = std::string(s.key) == "CustomBaudRate";
        std::string current = custom_rate ? "9600" : s.get(*this);
        std::string v = Ini.read(Name(), s.key, current);
        int32_t n = 0;
        // A damaged number keeps the setting, as a missing key does.
        if (s.form == Form::Integer && !parse_int32(v, n))
            v = current;
        // Every selected setter is called, even with the value already held; the group setters
        // skip unchanged values.
        s.set(*this, v);
    });
}

void TCustomComPort::LoadRegistry(RegistryStore &Reg)
{
    // Unlike the ini load, a missing or wrongly typed value stops at that setting, and settings
    // loaded before it stay set (see LoadSettings).
    for_each_selected(*this, [&](const Setting &s) {
        std::string v;
        int32_t n = 0;
        if (s.form == Form::Integer) {
            if (!Reg.read_integer(s.key, n))
                throw StorageFailed();
            // Turned back into decimal text so `set` gets the same checked form the ini path gives
            // it.
            v = std::to_string(n);
        } else if (!Reg.read_string(s.key, v)) {
            throw StorageFailed();
        }
        s.set(*this, v);
    });
}
