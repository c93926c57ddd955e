// Which mount-table entries are volumes, and their names.
#include "Platform/MountedVolumes.h"

#include "Support/FuseMount.h"
#include "Support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::ElementsAre;

TEST(MountedVolumes, keepsRealVolumesInTableOrder) {
    TestEnvironment e;
    // Only the first row has an optional field (shared:1) before the lone dash, so the type and
    // the source have to be found by the dash and not by counting fields. The space in the USB
    // stick's folder stands as the octal escape \040, which the expected list shows decoded.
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
    // Fifteen rows must give seven volumes. Type alone does not decide: /run and /tmp are both
    // tmpfs, yet only /tmp is listed. /srv/bound is an ext4 mount on a real device, but its root
    // field is /sub instead of /, so it shows just a part of a file system and is left out. /data
    // is mounted twice and appears once. /devices guards against a plain text match on /dev.
    EXPECT_THAT(
        Platform::mountedVolumes(e.path("mountinfo")),
        ElementsAre("/", "/run/media/me/USB Stick", "/home", "/mnt/share", "/data", "/tmp", "/devices"));
}

TEST(MountedVolumes, anUnreadableTableGivesNone) {
    TestEnvironment e;
    // A table that cannot be read is no error to the caller: the result is an empty list.
    EXPECT_TRUE(Platform::mountedVolumes(e.path("missing")).empty());
}

TEST(MountedVolumes, snapImagesAreNoVolumes) {
    TestEnvironment e;
    writeFile(e.path("mountinfo"), "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                   "50 22 7:1 / /snap/core22/1380 ro - squashfs /dev/loop1 ro\n"
                                   "51 22 7:2 / /snap/firefox/4173 ro - squashfs /dev/loop2 ro\n"
                                   "52 22 8:5 / /snapshots rw - ext4 /dev/sda5 rw\n"
                                   "53 22 7:4 / /mnt/image ro - iso9660 /dev/loop4 ro\n");
    // The loop device is not what rules an image out, since /mnt/image sits on /dev/loop4 and
    // stays. /snapshots stays too: it starts with the same letters as /snap but is not below it.
    EXPECT_THAT(Platform::mountedVolumes(e.path("mountinfo")), ElementsAre("/", "/snapshots", "/mnt/image"));
}

TEST(MountedVolumes, namesComeFromTheTableAndLabelsWithoutTouchingTheMount) {
    TestEnvironment e;
    std::filesystem::create_directories(e.path("dev"));
    // An ordinary empty file plays the device; the label link only has to lead to the path that
    // the table gives as the source.
    writeFile(e.path("dev/sdz1"), "");
    std::filesystem::create_directories(e.path("by-label"));
    // The link name holds the four characters \x20 where the label has a space, the form udev
    // gives such names. The target is relative to by-label, so it resolves to dev/sdz1 in the test
    // folder.
    ASSERT_EQ(::symlink("../dev/sdz1", e.path("by-label/My\\x20Disk").c_str()), 0);
    // None of these mount points exists: a name that needed them could not be given.
    const std::string stick = e.path("absent/stick");
    const std::string share = e.path("absent/share");
    // Two rows share one mount point. The later mount covers the earlier one, so the walk over the
    // volumes below must meet this mount point once.
    writeFile(e.path("mountinfo"), "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                   "40 22 8:33 / " +
                                       stick + " rw - vfat " + e.path("dev/sdz1") +
                                       " rw\n"
                                       "41 22 0:41 / " +
                                       share +
                                       " rw - nfs4 server:/old rw\n"
                                       "42 22 0:42 / " +
                                       share + " rw - nfs4 server:/export rw\n");
    Platform::VolumeNames names(e.path("mountinfo"), e.path("by-label"), e.path("dev"));
    std::vector<std::pair<std::string, std::string>> named;
    // The names and the list of volumes come from the same reading of the table, so an entry
    // handed to nameOf is one that the object itself read.
    for (const auto& volume : Platform::volumeEntries(names.entries())) {
        // The question mark makes a missing name show up as a readable mismatch in the list, and
        // avoids reading an empty optional.
        named.emplace_back(volume.mountPoint, names.nameOf(volume).value_or("?"));
    }
    // One case for each source of a name. /dev/sda1 has no label link here, so the device's last
    // component is used: sda1. The stick's device has a link, and its label is given decoded. The
    // share has neither, so its mount point's last component serves, not the server's /export.
    EXPECT_THAT(named, ElementsAre(std::pair{std::string("/"), std::string("sda1")},
                                   std::pair{stick, std::string("My Disk")},
                                   std::pair{share, std::string("share")}));
}

TEST(MountedVolumes, networkAndFuseTypesMayWait) {
    // fuseblk belongs here although a block device lies beneath it: its requests still go through
    // a user process, which may stall.
    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "sshfs", "fuse.sshfs", "fuse.rclone", "fuse",
                             "fuseblk", "9p", "ceph", "glusterfs", "afs"}) {
        EXPECT_TRUE(Platform::mayWaitOnTheNetwork(type)) << type;
    }
    // fusectl and nfsd begin like waiting types but are local kernel interfaces, so a bare prefix
    // match on "fuse" or "nfs" would fail here.
    for (const char* type :
         {"ext4", "btrfs", "xfs", "vfat", "tmpfs", "overlay", "squashfs", "fusectl", "nfsd"}) {
        EXPECT_FALSE(Platform::mayWaitOnTheNetwork(type)) << type;
    }
}

namespace {

// A table with an NFS mount whose mount point is a FIFO on disk (any look at it would see a FIFO, not the
// folder the table promises) and an sshfs mount whose stand-in folder holds a subfolder.
struct WaitingMounts {
    // Has to stay the first member: nfs and ssh are initialised from it, and members are
    // initialised in the order of their declaration.
    TestEnvironment e;
    std::string nfs = e.path("nfs");
    std::string ssh = e.path("ssh");
    std::vector<Platform::MountEntry> entries;

    // Checks in here are EXPECT because ASSERT returns from the function it is in, which
    // googletest does not support in a constructor. A failed step therefore does not stop the test
    // that builds this.
    WaitingMounts() {
        namespace fs = std::filesystem;
        EXPECT_EQ(::mkfifo(nfs.c_str(), 0600), 0);
        // The folder really exists on disk, so a look into the sshfs mount would succeed. That is
        // what makes an empty answer in the tests proof that nobody looked.
        fs::create_directories(ssh + "/projects");
        fs::create_directories(e.path("local/dir"));
        fs::create_directories(e.path("links"));
        // Relative targets are resolved from links/, so ../nfs is the mount point itself. The set
        // covers a mount point, places inside both mounts, a link to a link, a link to itself, a
        // target that does not exist, and a path that leaves links/ and passes through it again
        // before it ends in local/.
        const std::pair<const char*, std::string> links[] = {{"toNfsPoint", "../nfs"},
                                                             {"toNfsInside", nfs + "/inside"},
                                                             {"toSshInside", "../ssh/projects"},
                                                             {"toLocal", "../local/dir"},
                                                             {"chain", "toLocal"},
                                                             {"loop", "loop"},
                                                             {"dangling", "../missing"},
                                                             {"upAndBack", "../links/../local"}};
        for (const auto& [name, target] : links) {
            EXPECT_EQ(::symlink(target.c_str(), e.path(std::string("links/") + name).c_str()), 0) << name;
        }
        // The table has no row for /, so whatever is not at or below one of these two mount points
        // belongs to no listed mount and counts as local.
        writeFile(e.path("mountinfo"), "40 1 0:41 / " + nfs + " rw - nfs4 server:/export rw\n" +
                                           "41 1 0:42 / " + ssh + " rw - fuse.sshfs me@host:/ rw\n");
        entries = Platform::readMountInfo(e.path("mountinfo"));
    }
};

} // namespace

TEST(LocalLook, neverLooksIntoAMountThatMayWait) {
    WaitingMounts m;
    const Platform::LocalLook look(m.entries);
    const auto link = [&](const char* name) { return m.e.path(std::string("links/") + name); };
    // isFolder has three answers. An empty optional means that the answer would have to come from
    // a mount that may wait; exists has no such third value and says false in that case. A loop or
    // a dangling link is known to be no folder, so it gives false and not the empty value.
    struct Case {
        std::string path;
        std::optional<bool> isFolder;
        bool exists;
    } cases[] = {
        {m.nfs, true, true}, // from the table: on disk it is a FIFO
        {link("toNfsPoint"), true, true},
        {m.ssh + "/projects", std::nullopt, false},
        {link("toSshInside"), std::nullopt, false},
        {link("toNfsInside"), std::nullopt, false},
        {link("toLocal"), true, true},
        {link("chain"), true, true},
        {link("upAndBack"), true, true},
        {link("loop"), false, false},
        {link("dangling"), false, false},
        {m.e.path("local/dir/"), true, true},
        {m.e.path("mountinfo"), false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(look.isFolder(c.path), c.isFolder) << c.path;
        EXPECT_EQ(look.exists(c.path), c.exists) << c.path;
    }
    EXPECT_TRUE(look.mayWait(m.ssh + "/projects/"));
    // The path has the mount point's text as a prefix, but the next character is no separator, so
    // it is a sibling and not inside.
    EXPECT_FALSE(look.mayWait(m.ssh + "x"));
    // For a path inside the mount there is no status at all. The link toSshInside is itself a
    // local item, so its own status is available even though its target is out of reach.
    EXPECT_FALSE(look.linkStatus(m.ssh + "/projects"));
    ASSERT_TRUE(look.linkStatus(link("toSshInside")));
    EXPECT_TRUE(S_ISLNK(look.linkStatus(link("toSshInside"))->st_mode));
    // The table is enough to say that a mount point is a folder, but its contents would have to
    // come from the mount, so listing is refused for it and for a link into it.
    EXPECT_FALSE(look.contents(m.ssh));
    EXPECT_FALSE(look.contents(link("toSshInside")));

    const auto contents = look.contents(m.e.path("links"));
    ASSERT_TRUE(contents);
    // A map takes the order in which the folder was read out of the comparison.
    std::map<std::string, bool> listed;
    for (const auto& entry : *contents) {
        listed[entry.path] = entry.isFolder;
    }
    // Links that lead to a folder are listed as folders and their paths end in a slash. toNfsPoint
    // is one of them because the table answers for the mount point. Links into a mount cannot be
    // told, and are listed as no folder, the same as loop and dangling.
    EXPECT_EQ(listed, (std::map<std::string, bool>{{link("toNfsPoint") + "/", true},
                                                   {link("toNfsInside"), false},
                                                   {link("toSshInside"), false},
                                                   {link("toLocal") + "/", true},
                                                   {link("chain") + "/", true},
                                                   {link("loop"), false},
                                                   {link("dangling"), false},
                                                   {link("upAndBack") + "/", true}}));
}

TEST(LocalLook, theMountHoldingTheTrustedFolderIsLookedInto) {
    WaitingMounts m;
    // The folder home/me was never created. Its place in the tree is what counts: it lies below
    // the sshfs mount point, so that mount may be looked into, while the NFS mount in the same
    // table still waits.
    const Platform::LocalLook look(m.entries, m.ssh + "/home/me");
    EXPECT_EQ(look.isFolder(m.ssh + "/projects"), true);
    EXPECT_FALSE(look.mayWait(m.ssh + "/projects"));
    EXPECT_TRUE(look.mayWait(m.nfs));
}

// The one test the windows make before reading an item on the main thread, on a real FUSE mount: items
// in it, and local links that lead there, may wait; local items do not; and the test itself never
// reaches the mount.
TEST(ItemMayWait, tellsItemsOfAFuseMountWithoutAskingIt) {
    TestEnvironment e;
    e.makeFile("backing/folder/file");
    e.makeFolder("mount");
    e.makeFile("local/file");
    std::string whyNot;
    const auto mount = TestSupport::FuseMount::start(e.path("backing"), e.path("mount"), &whyNot);
    if (!mount) {
        GTEST_SKIP() << whyNot;
    }
    ASSERT_EQ(::symlink(e.path("mount/folder").c_str(), e.path("local/intoMount").c_str()), 0);
    // This link is created through the mount, so it has to come before the mount is hung;
    // afterwards the call would wait on it.
    ASSERT_EQ(::symlink("../local/file", e.path("mount/folder/back").c_str()), 0);
    mount->setHung(true);
    // The setup above reached the mount itself. Clearing here leaves only what itemMayWait causes
    // for the check at the end.
    mount->clearRequests();
    // A name that does not exist inside the mount waits too, since finding out that it is missing
    // would mean asking. In the last path the link is in the middle, so links have to be resolved
    // for each component and not just for the final one.
    for (const char* inside : {"mount", "mount/", "mount/folder/file", "mount/folder/missing",
                               "local/intoMount", "local/intoMount/file"}) {
        EXPECT_TRUE(Platform::itemMayWait(e.path(inside))) << inside;
    }
    // The backing file is the same one that the mount serves, but reached by its local path it
    // does not wait.
    for (const char* outside : {"local", "local/file", "local/missing/deeper", "backing/folder/file"}) {
        EXPECT_FALSE(Platform::itemMayWait(e.path(outside))) << outside;
    }
    EXPECT_TRUE(mount->requests().empty());
    mount->setHung(false);
}

TEST(LocalLook, aPathWaitsExactlyWhenItIsAtOrBelowAWaitingMountPoint) {
    // Many mounts, so that the look cannot get by with a scan that only works for a few.
    std::vector<Platform::MountEntry> entries;
    entries.push_back({"/", "/", "ext4", "/dev/sda1", 8, 1});
    for (int i = 0; i < 500; ++i) {
        // Odd numbers are NFS and even ones ext4, so /mnt/n1, /mnt/n11 and /mnt/n111 wait while
        // /mnt/n2 does not.
        entries.push_back({"/mnt/n" + std::to_string(i), "/", i % 2 ? "nfs4" : "ext4", "server:/x", 0, 0});
    }
    entries.push_back({"/srv/a b", "/", "fuse.sshfs", "me@host:", 0, 0});
    entries.push_back({"/srv/a b/local", "/", "ext4", "/dev/sdb1", 8, 17});
    const Platform::LocalLook look(entries);
    // The near misses matter most. /mnt/n1x shares its text with the waiting /mnt/n1 but is
    // another name, while /mnt/n11/x waits because of its own mount and not because of /mnt/n1.
    // /srv/a is cut short at the space of "/srv/a b".
    const std::pair<const char*, bool> cases[] = {
        {"/mnt/n1", true},
        {"/mnt/n1/", true},
        {"/mnt/n1/deep/er", true},
        {"/mnt/n2/x", false},
        {"/mnt/n", false},
        {"/mnt/n1x", false},
        {"/mnt/n11/x", true},
        {"/mnt/n111", true},
        {"/srv/a b/c", true},
        {"/srv/a", false},
        {"/", false},
        // A local mount inside one that waits is reached through it.
        {"/srv/a b/local/f", true},
    };
    for (const auto& [path, waits] : cases) {
        EXPECT_EQ(look.mayWait(path), waits) << path;
    }
    // With / itself waiting, every absolute path waits. This mount point already ends in a
    // separator, so it does not fit the rule of mount point, slash, rest.
    EXPECT_TRUE(Platform::LocalLook({{"/", "/", "nfs", "server:/", 0, 1}}).mayWait("/anything"));
}
