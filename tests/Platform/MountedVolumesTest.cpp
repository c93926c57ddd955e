// Which mount-table entries are volumes, and their names.
#include "Platform/MountedVolumes.h"

#include "Support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using ::testing::ElementsAre;

// Feeds hand-written mount tables to the code, so that no real mount is needed. One function turns
// a table into an ordered list of mount points, and the other finds the entry of a single mount
// point and works out a name for it. Both take the path of the table, and the naming also takes
// the folder of label links.
TEST(MountedVolumes, keepsRealVolumesInTableOrder) {
    TestEnvironment e;
    // In each line the fourth field is the part of the file system that is mounted, the fifth is
    // the mount point, and the type and source follow the lone dash.
    writeFile(e.path("mountinfo"), "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                   "23 22 0:5 / /proc rw - proc proc rw\n"
                                   "24 22 0:6 / /sys rw - sysfs sysfs rw\n"
                                   "25 24 0:7 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
                                   "26 22 0:8 / /dev rw - devtmpfs udev rw\n"
                                   "27 22 0:9 / /run rw - tmpfs tmpfs rw\n"
                                   "28 27 8:17 / /run/media/me/USB\\040Stick rw - vfat /dev/sdb1 rw\n"
                                   "29 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"
                                   "30 22 0:40 / /net rw - autofs auto.net rw\n"
                                   "31 22 0:41 / /mnt/share rw - nfs4 server:/export rw\n"
                                   "32 22 8:3 /sub /srv/bound rw - ext4 /dev/sda3 rw\n"
                                   "33 22 8:4 / /data rw - ext4 /dev/sda4 rw\n"
                                   "34 22 0:42 / /data rw - tmpfs tmpfs rw\n"
                                   "35 22 0:43 / /tmp rw - tmpfs tmpfs rw\n"
                                   "36 22 0:44 / /devices rw - ext4 /dev/sdc1 rw\n");
    // System mounts, the autofs entry and /srv/bound, which shows only /sub of its file system,
    // are left out. /tmp stays although it is a tmpfs, /data appears once although it is mounted
    // twice, and /devices must not be taken for something below /dev. The \040 in the table
    // becomes a space.
    EXPECT_THAT(
        Platform::mountedVolumes(e.path("mountinfo")),
        ElementsAre("/", "/run/media/me/USB Stick", "/home", "/mnt/share", "/data", "/tmp", "/devices"));
}

TEST(MountedVolumes, anUnreadableTableGivesNone) {
    TestEnvironment e;
    EXPECT_TRUE(Platform::mountedVolumes(e.path("missing")).empty());
}

TEST(MountedVolumes, namesComeFromTheTableAndLabelsWithoutTouchingTheMount) {
    TestEnvironment e;
    std::filesystem::create_directories(e.path("dev"));
    writeFile(e.path("dev/sdz1"), "");
    std::filesystem::create_directories(e.path("by-label"));
    // The link's name holds the four characters \x20 for a space. Its target is relative to
    // by-label and leads to the file that the table gives as the source of the stick.
    ASSERT_EQ(::symlink("../dev/sdz1", e.path("by-label/My\\x20Disk").c_str()), 0);
    // None of these mount points exists: a name that needed them could not be given.
    const std::string stick = e.path("absent/stick");
    const std::string share = e.path("absent/share");
    writeFile(e.path("mountinfo"), "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                   "40 22 8:33 / " +
                                       stick + " rw - vfat " + e.path("dev/sdz1") +
                                       " rw\n"
                                       "41 22 0:41 / " +
                                       share +
                                       " rw - nfs4 server:/old rw\n"
                                       "42 22 0:42 / " +
                                       share + " rw - nfs4 server:/export rw\n");
    const auto name = [&](const std::string& mountPoint) {
        return Platform::mountedVolumeName(mountPoint, e.path("mountinfo"), e.path("by-label"));
    };
    EXPECT_EQ(name(stick), "My Disk");
    // Neither "old" nor "export": without a label the name is the last part of the mount point.
    EXPECT_EQ(name(share), "share");
    // The root has no last part, so the name of its device file is used.
    EXPECT_EQ(name("/"), "sda1");
    // Being the parent of two mount points is not enough; without an entry of its own there is no
    // name.
    EXPECT_FALSE(name(e.path("absent")));
}
