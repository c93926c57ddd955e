// The extended-attribute helpers: the "user." mapping, links followed, failures as POSIX errors.
#include "Utilities/ExtendedAttributes.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The checks write, read and remove attributes through the helpers and look at the result a second
// time with a direct getxattr, so a wrong prefix can't cancel out between write and read. The
// fixture gives each test its own environment with a one-byte file, and skips where user.*
// attributes are refused. For failures, thrownBy turns the exception into an Error value whose
// fields are then compared.
std::string rawAttribute(const std::string& path, const std::string& name) {
    char buffer[256];
    const ssize_t n = ::getxattr(path.c_str(), name.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string("<none>") : std::string(buffer, std::size_t(n));
}

// An exception of another type passes through to the test framework. If the action returns
// normally, a non-fatal failure is recorded and the caller goes on with a default Error.
Error thrownBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const ErrorException& e) {
        return e.error();
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

class ExtendedAttributes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_env.supportsUserXattrs()) {
            // Skipping here returns from SetUp and keeps the test body from running, so m_file is
            // not used while still empty.
            GTEST_SKIP() << "the temporary folder takes no user.* extended attributes";
        }
        m_file = m_env.path("file");
        writeFile(m_file, "x");
    }
    TestEnvironment m_env;
    std::string m_file;
};

} // namespace

TEST(ExtendedAttributeNames, AreKeptUnderUser) {
    EXPECT_EQ(extendedAttributeNameOnDisk("com.apple.FinderInfo"), "user.com.apple.FinderInfo");
    EXPECT_EQ(extendedAttributeNameOnDisk("com.apple.metadata:kMDItemFinderComment"),
              "user.com.apple.metadata:kMDItemFinderComment");
    // A name that already starts with "user." gets no second prefix.
    EXPECT_EQ(extendedAttributeNameOnDisk("user.xdg.tags"), "user.xdg.tags");
}

TEST_F(ExtendedAttributes, WriteReadAndRemoveUnderTheUserPrefix) {
    const Path path(m_file);
    // The explicit length is needed because the value starts with a NUL byte, which a plain C
    // string would take as its end.
    const std::string value("\x00\x01binary\xff", 9);
    setExtendedAttribute(path, value, "com.apple.FinderInfo");
    EXPECT_EQ(rawAttribute(m_file, "user.com.apple.FinderInfo"), value);
    EXPECT_EQ(extendedAttribute(path, "com.apple.FinderInfo"), value);
    EXPECT_EQ(extendedAttribute(m_file, "com.apple.FinderInfo"), value);
    setExtendedAttribute(m_file, "replaced", "com.apple.FinderInfo");
    EXPECT_EQ(extendedAttribute(path, "com.apple.FinderInfo"), "replaced");
    removeExtendedAttribute(path, "com.apple.FinderInfo");
    EXPECT_EQ(rawAttribute(m_file, "user.com.apple.FinderInfo"), "<none>");
}

TEST_F(ExtendedAttributes, AnEmptyValueIsNoFailure) {
    // An empty value has length 0 and must read back as "", while an absent attribute throws
    // ENODATA.
    setExtendedAttribute(Path(m_file), "", "empty");
    EXPECT_EQ(extendedAttribute(Path(m_file), "empty"), "");
}

TEST_F(ExtendedAttributes, ALinkIsFollowedToItsTarget) {
    const std::string link = m_env.path("link");
    // The relative target is resolved from the folder that holds the link, so it names m_file.
    ASSERT_EQ(::symlink("file", link.c_str()), 0);
    setExtendedAttribute(Path(link), "through link", "note");
    EXPECT_EQ(rawAttribute(m_file, "user.note"), "through link");
    EXPECT_EQ(extendedAttribute(Path(link), "note"), "through link");
    removeExtendedAttribute(Path(link), "note");
    EXPECT_EQ(rawAttribute(m_file, "user.note"), "<none>");
}

TEST_F(ExtendedAttributes, FailuresCarryThePosixErrorAndItsText) {
    struct Case {
        const char* what;
        std::function<void()> action;
        int code;
    };
    const std::string missing = m_env.path("missing");
    // In the last case 70000 bytes exceed the 65536 that Linux allows for one value, hence E2BIG.
    const Case cases[] = {
        {"read absent", [&] { extendedAttribute(Path(m_file), "absent"); }, ENODATA},
        {"remove absent", [&] { removeExtendedAttribute(Path(m_file), "absent"); }, ENODATA},
        {"read on missing item", [&] { extendedAttribute(Path(missing), "x"); }, ENOENT},
        {"write on missing item", [&] { setExtendedAttribute(Path(missing), "v", "x"); }, ENOENT},
        {"value too large", [&] { setExtendedAttribute(Path(m_file), std::string(70000, 'v'), "big"); },
         E2BIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Error error = thrownBy(c.action);
        EXPECT_EQ(error.domain, "posix");
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.text, std::strerror(c.code));
    }
}
