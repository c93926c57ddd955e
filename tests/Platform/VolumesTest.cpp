// Volume names from a mount table and label links of our own making.
#include "Platform/Volumes.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A mount table whose root and "media/vol one" mounts sit on the temporary folder's device, with the
// given sources.
std::string writeMountInfo(const TestEnvironment& env, const std::string& rootSource,
                           const std::string& volumeSource) {
    // Both mount rows must carry the device number that a stat of an item in the sandbox gives, so
    // it is read from the real folder. Because the two rows share it, the device alone cannot tell
    // them apart, only the mount point can.
    struct stat st {};
    EXPECT_EQ(::stat(env.root().c_str(), &st), 0);
    const std::string device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::string escapedRoot = env.root();
    // The three rows carry zero, one and two optional fields before the lone "-", so the file
    // system type and source can only be found from that separator, not by counting columns from
    // the left.
    const std::string table = "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
                              "28 1 " +
                              device + " / / rw,relatime shared:1 - ext4 " + rootSource +
                              " rw\n"
                              "40 28 " +
                              device + " / " + escapedRoot +
                              "/media/vol\\040one rw,relatime shared:2 master:3 - ext4 " + volumeSource +
                              " rw\n";
    const std::string file = env.path("mountinfo");
    writeFile(file, table);
    return file;
}

// Two devices, dev/sdz1 and dev/sdz2, the first labelled `label` in by-label, and the folder
// "media/vol one" the mount table's volume is mounted on. Gives the label folder.
std::string makeDevices(const TestEnvironment& env, const std::string& label) {
    ::mkdir(env.path("dev").c_str(), 0755);
    writeFile(env.path("dev/sdz1"), "");
    writeFile(env.path("dev/sdz2"), "");
    ::mkdir(env.path("by-label").c_str(), 0755);
    ::symlink("../dev/sdz1", env.path("by-label/" + label).c_str());
    ::mkdir(env.path("media").c_str(), 0755);
    ::mkdir(env.path("media/vol one").c_str(), 0755);
    return env.path("by-label");
}

} // namespace

TEST(Volumes, MountTableFieldsAreDecoded) {
    TestEnvironment env;
    const std::string file = env.path("table");
    // The middle line has none of the expected fields, so three lines must give two entries and
    // the row after the bad one must still be read.
    writeFile(file, "36 35 98:0 /mnt1 /mnt/with\\040space\\134slash rw,noatime master:1 - ext3 /dev/root rw\n"
                    "garbage line\n"
                    "37 35 0:44 / /srv rw - nfs4 server:/export\\040x rw\n");
    const auto entries = Platform::readMountInfo(file);
    ASSERT_EQ(entries.size(), 2u);
    // The escapes are octal character codes: \040 is 32, a space, and \134 is 92, a backslash.
    EXPECT_EQ(entries[0].mountPoint, "/mnt/with space\\slash");
    EXPECT_EQ(entries[0].root, "/mnt1");
    EXPECT_EQ(entries[0].fileSystemType, "ext3");
    EXPECT_EQ(entries[0].source, "/dev/root");
    EXPECT_EQ(entries[0].major, 98u);
    EXPECT_EQ(entries[0].minor, 0u);
    EXPECT_EQ(entries[1].source, "server:/export x");
    EXPECT_TRUE(Platform::readMountInfo(env.path("missing")).empty());
}

TEST(Volumes, NameIsTheLabelElseTheMountPointElseTheDevice) {
    TestEnvironment env;
    const std::string labels = makeDevices(env, "My\\x20Disk");
    ::mkdir(env.path("media/vol one/inner").c_str(), 0755);

    struct Case {
        const char* rootSource;
        const char* volumeSource;
        const char* item;
        const char* expected;
    };
    const Case cases[] = {
        {"dev/sdz2", "dev/sdz1", "media/vol one/inner", "My Disk"}, // labelled
        {"dev/sdz1", "dev/sdz2", "media/vol one/inner", "vol one"}, // unlabelled: the mount point
        {"dev/sdz1", "dev/sdz2", "media", "My Disk"},               // the root's label
        {"dev/sdz2", "dev/sdz1", "media", "sdz2"},                  // the root without one: the device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.rootSource);
        const std::string table = writeMountInfo(env, env.path(c.rootSource), env.path(c.volumeSource));
        EXPECT_EQ(
            Platform::volumeName(env.path(c.item), table, labels, env.path("dev")).value_or("<nothing>"),
            c.expected);
    }
    EXPECT_EQ(Platform::volumeName(env.path("media"), env.path("missing"), labels, env.path("dev")),
              std::nullopt);
}

TEST(Volumes, OneRequestReadsTheTableAndTheLabelsOnce) {
    TestEnvironment env;
    const std::string labels = makeDevices(env, "Data");
    writeFile(env.path("media/vol one/a"), "");
    writeFile(env.path("media/vol one/b"), "");
    const std::string table = writeMountInfo(env, env.path("dev/sdz2"), env.path("dev/sdz1"));

    Platform::VolumeNames names(table, labels, env.path("dev"));
    EXPECT_EQ(names.nameOf(env.path("media/vol one/a")).value_or("<nothing>"), "Data");
    // What the request has read stays its own: later changes to the table or the labels are not seen.
    ASSERT_EQ(::unlink(table.c_str()), 0);
    ASSERT_EQ(::unlink((labels + "/Data").c_str()), 0);
    EXPECT_EQ(names.nameOf(env.path("media/vol one/b")).value_or("<nothing>"), "Data");
    EXPECT_EQ(names.nameOf(env.path("media")).value_or("<nothing>"), "sdz2");
    // A new request reads them anew.
    EXPECT_EQ(Platform::VolumeNames(table, labels, env.path("dev")).nameOf(env.path("media/vol one/b")),
              std::nullopt);
}

TEST(Volumes, OnlyADeviceSourceOutsideAnyMountThatMayWaitIsResolved) {
    TestEnvironment env;
    const std::string labels = makeDevices(env, "Data");
    // The same labelled device reached three ways; only a source in the device folder is resolved, and
    // not when the table puts the device folder itself on a network mount.
    ::symlink("dev/sdz1", env.path("outside").c_str());
    struct stat st {};
    ASSERT_EQ(::stat(env.root().c_str(), &st), 0);
    const std::string device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    struct Case {
        std::string source;
        bool deviceFolderOnNfs;
        const char* expected;
    } cases[] = {
        {env.path("dev/sdz1"), false, "Data"},
        {env.path("outside"), false, "vol one"},
        {env.path("dev/sdz1"), true, "vol one"},
        {"server:/export", false, "vol one"},
    };
    for (const auto& c : cases) {
        std::string table = "28 1 " + device +
                            " / / rw - ext4 /dev/root rw\n"
                            "40 28 " +
                            device + " / " + env.root() + "/media/vol\\040one rw - fuse.bindfs " + c.source +
                            " rw\n";
        if (c.deviceFolderOnNfs) {
            table += "41 28 0:77 / " + env.path("dev") + " rw - nfs4 server:/dev rw\n";
        }
        writeFile(env.path("mountinfo"), table);
        Platform::VolumeNames names(env.path("mountinfo"), labels, env.path("dev"));
        const auto volume = names.mountContaining(env.path("media/vol one"));
        ASSERT_TRUE(volume) << c.source;
        EXPECT_EQ(names.nameOf(*volume).value_or("<nothing>"), c.expected) << c.source;
    }
}
