// One replaceable process-wide instance of an interface, made on first use.
#pragma once

#include <memory>
#include <mutex>

template <typename Interface> class SharedInstance {
public:
    // The installed instance, or a `Default` made on first use.
    // Shared, so that work still running keeps the instance it started with when another is installed.
    template <typename Default> static std::shared_ptr<Interface> get() {
        std::lock_guard lock(mutex());
        if (!instance()) {
            instance() = std::make_shared<Default>();
        }
        return instance();
    }
    static void install(std::shared_ptr<Interface> value) {
        std::lock_guard lock(mutex());
        instance() = std::move(value);
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::shared_ptr<Interface>& instance() {
        static std::shared_ptr<Interface> value;
        return value;
    }
};
