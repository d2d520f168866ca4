// The [User] settings in the real settings file, and this computer's offset
// from its time zone.
#include "app.h"
#include "settings_file.h"
#include "time_zone.h"
#include "user_settings.h"

#include <gtest/gtest.h>

namespace {

// Starts from a new object each time, so nothing set earlier in a test can pass for a loaded
// value.
UserSettings Loaded()
{
    UserSettings user;
    user.Load(AfxGetApp()->GetProfileStore());
    return user;
}

} // namespace

TEST(UserSettings, StoredValuesAndTheDefaults)
{
    // The zone has to be in force before loading, because the -1 expected where no number is
    // stored is this zone's offset.
    const nobrel::test::TimeZone zone("XST-1"); // local time is UTC+1
    struct Case {
        const char* section; // the [User] section as a person left it
        const char* callsign;
        int offset;
    };
    // 4294967291 is 2^32 - 5, which is -5 as a signed 32-bit number. An empty CallSign= stays
    // empty, while a missing one gives <Unknown>. The lowest int is written as a subtraction
    // because 2147483648 doesn't fit an int.
    for (const Case& c : {
             Case{"", "<Unknown>", -1}, Case{"[User]\nCallSign=DL1ABC\nUTCOffset=-5\n", "DL1ABC", -5},
             Case{"[User]\nUTCOffset=4294967291\n", "<Unknown>", -5}, // as a 32-bit DWORD
             Case{"[User]\nUTCOffset=0\n", "<Unknown>", 0},           // stored 0 is 0, not the computer's
             Case{"[User]\nUTCOffset=-2147483648\n", "<Unknown>", -2147483647 - 1},
             Case{"[User]\nUTCOffset=2147483647\n", "<Unknown>", 2147483647},
             Case{"[User]\nCallSign=\nUTCOffset=three\n", "", -1}, // no number: as none stored
         }) {
        nobrel::test::WriteSettings(c.section);
        const UserSettings user = Loaded();
        EXPECT_EQ(user.strCallSign, c.callsign) << c.section;
        EXPECT_EQ(user.nUtcOffset, c.offset) << c.section;
    }
}

TEST(UserSettings, SavedAsTheFileHasAlwaysHeldThem)
{
    nobrel::test::RemoveSettings();
    UserSettings user;
    user.strCallSign = "N0CALL";
    user.nUtcOffset = -5;
    user.Save(AfxGetApp()->GetProfileStore());
    // The section is read back from the settings file, so the saved values must have been written
    // out first.
    AfxGetApp()->GetProfileStore().Flush();
    const auto section = nobrel::test::SettingsSection("User");
    EXPECT_EQ(section.at("CallSign"), "N0CALL");
    EXPECT_EQ(section.at("UTCOffset"), "-5");
    const UserSettings back = Loaded();
    EXPECT_EQ(back.strCallSign, "N0CALL");
    EXPECT_EQ(back.nUtcOffset, -5);
}

TEST(UserSettings, ThisComputersOffsetIsWhatLocalTimeNeedsToBecomeUtc)
{
    struct Case {
        const char* tz;
        int offset;
        const char* text;
    };
    // In a TZ string the sign is what is added to local time to get UTC, so XST5 is five hours
    // behind UTC. The offset is in whole hours: 5:30 ahead would need -5.5 and gives -6, while the
    // text keeps the half hour.
    for (const Case& c : {
             Case{"UTC0", 0, "This computer: local time is UTC now, so 0"},
             Case{"XST-1", -1, "This computer: local time is UTC+1 now, so -1"},
             Case{"XST5", 5, "This computer: local time is UTC-5 now, so 5"},
             Case{"XST-5:30", -6, "This computer: local time is UTC+5:30 now, so -6"},
             Case{"XST-14", -14, "This computer: local time is UTC+14 now, so -14"},
         }) {
        const nobrel::test::TimeZone zone(c.tz);
        EXPECT_EQ(ComputerUtcOffset(), c.offset) << c.tz;
        EXPECT_EQ(ComputerUtcOffsetText(), c.text) << c.tz;
    }
}
