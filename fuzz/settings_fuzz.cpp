// An arbitrary settings file: the line settings read from it fit their
// members, the reserved members stay 0, and what is written back reads back
// the same.
#include "comm_settings_values.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

// In memory where the system has it: the profile store syncs every write to
// disk, which would cost more than all the rest of a run.
QTemporaryDir& Home()
{
    static QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/nobrel-fuzz-XXXXXX")
                                                       : QDir::tempPath() + QStringLiteral("/nobrel-fuzz-XXXXXX"));
    return dir;
}

// Line settings already written back and read again: writing is the same
// for the same settings, so each needs it once.
bool FirstTime(const DCB& dcb)
{
    static std::set<std::string> seen;
    return seen.insert(std::string(reinterpret_cast<const char*>(&dcb), sizeof dcb)).second;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("XDG_CONFIG_HOME", Home().path().toUtf8());
    QDir().mkpath(Home().filePath("TAVRIK-1"));
    // A zone named outright: each read of the store would look at /etc/localtime again.
    qputenv("TZ", "UTC");
    // As in the station: with an application on the thread the store holds its
    // writes and syncs them once, at its end, instead of once a write.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = Home().filePath("TAVRIK-1/Nobrel.conf");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    DCB dcb;
    {
        CProfileStore store;
        store.SetRegistryKey("TAVRIK-1");
        (void)store.GetProfileString(kCommSection, "Port", "NONE");
        ReadDcbValues(store, dcb);
    }
    if (dcb.wReserved != 0 || dcb.wReserved1 != 0 || dcb.fDummy2 != 0)
        std::abort();
    if (!FirstTime(dcb))
        return 0;
    QFile::remove(path);
    {
        CProfileStore store; // its writes go to the file at its end
        store.SetRegistryKey("TAVRIK-1");
        WriteDcbValues(store, dcb);
    }
    DCB again;
    {
        CProfileStore store; // read from the file, as at the next start
        store.SetRegistryKey("TAVRIK-1");
        ReadDcbValues(store, again);
    }
    if (std::memcmp(&dcb, &again, sizeof dcb) != 0)
        std::abort();
    return 0;
}
