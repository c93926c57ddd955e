// The error value every fallible operation reports, and the exception that carries it where an
// operation "throws".
#pragma once

#include <exception>
#include <string>

struct Error {
    std::string domain; // "posix" for errno values; otherwise the area that failed
    int code = 0;
    std::string text; // the human-readable description

    // An error in the POSIX domain with the system's text for the errno value.
    static Error posix(int errnoValue);
    // An error in the POSIX domain with a text of our own.
    static Error posix(int errnoValue, std::string text);

    // The form used in log lines: the text followed by " (domain code)", e.g. "File exists (posix 17)".
    std::string logText() const;

    bool operator==(const Error&) const = default;
};

class ErrorException : public std::exception {
public:
    explicit ErrorException(Error error) : m_error(std::move(error)) {}
    const Error& error() const noexcept { return m_error; }
    const char* what() const noexcept override { return m_error.text.c_str(); }

private:
    Error m_error;
};
