#include "profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class ProfileStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(false);
        m_file = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("TAVRIK-1/Nobrel.conf");
        QFile::remove(m_file);
    }
    void WriteFile(const char* text)
    {
        QDir().mkpath(QFileInfo(m_file).path());
        QFile f(m_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString m_file;
};

} // namespace

TEST_F(ProfileStore, WithoutRegistryKeyReadsDefaultsAndWritesNothing)
{
    CProfileStore store;
    EXPECT_FALSE(store.WriteProfileInt("User", "UTCOffset", 3));
    EXPECT_EQ(static_cast<int>(store.GetProfileInt("User", "UTCOffset", -2)), -2);
    EXPECT_EQ(store.GetProfileString("User", "CallSign", "<Unknown>"), "<Unknown>");
}

TEST_F(ProfileStore, ValuesSurviveInTheSettingsFile)
{
    {
        CProfileStore store;
        store.SetRegistryKey("TAVRIK-1");
        store.WriteProfileInt("Communications", "XonChar", -1);
        store.WriteProfileString("User", "CallSign", "N0CALL, op");
        store.WriteProfileString("User", "Empty", "");
        EXPECT_EQ(QString::fromStdString(store.GetFileName().str()), m_file);
    }
    CProfileStore store;
    store.SetRegistryKey("TAVRIK-1");
    EXPECT_EQ(store.GetProfileInt("Communications", "XonChar", 0) & 0xFF, 0xFFu);
    EXPECT_EQ(store.GetProfileString("User", "CallSign", ""), "N0CALL, op");
    EXPECT_EQ(store.GetProfileString("User", "Empty", "x"), "");
    EXPECT_EQ(store.GetProfileString("User", "Absent", "dflt"), "dflt");
}

TEST_F(ProfileStore, HandEditedValuesReadSafely)
{
    WriteFile("[Communications]\nDCBBaudRate=fast\nByteSize= 264\nXonLim=99999999999\nPort=COM1, COM2\n");
    CProfileStore store;
    store.SetRegistryKey("TAVRIK-1");
    EXPECT_EQ(store.GetProfileInt("Communications", "DCBBaudRate", 9600), 9600u);
    EXPECT_EQ(store.GetProfileInt("Communications", "ByteSize", 8), 264u);
    EXPECT_EQ(store.GetProfileInt("Communications", "XonLim", 1), 1u);
    EXPECT_EQ(store.GetProfileString("Communications", "Port", "NONE"), "COM1, COM2");
}
